#include "GridFixture.h"

#include "FleetSimulator.h"
#include "Locate.h"
#include "RepeatTimer.h"
#include "WaitUntil.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QSignalSpy>
#include <QTableView>

using grid::MainWindowRig;

// While the locate window runs, the grid shows the list as it was; the
// printers found appear when the window ends.
TEST(LocateGrid, TheGridWaitsForTheEndOfTheLocateWindow)
{
    const struct {
        const char *name;
        int storedBefore;
    } cases[] = {
        {"into an empty inventory", 0},
        {"into a stored inventory", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FleetSimulator::Options options;
        options.count = 3;
        FleetSimulator fleet(options);
        ASSERT_TRUE(fleet.start());
        MainWindowRig rig(fleet.port());
        for (int i = 0; i < c.storedBefore; ++i)
            rig.db.addPrinter(fleet.printer(i)->identity().serial, fleet.address(i));
        rig.start(false);
        rig.prompter.answer(Prompter::No);
        // A window long enough to look at the grid while it runs.
        rig.form->LocateTimerEvent->setInterval(300);
        QAbstractItemModel *grid = rig.form->PrinterInfoGrid->model();
        ASSERT_EQ(grid->rowCount(), c.storedBefore);

        QSignalSpy finished(rig.form->locate(), &Locate::locateFinished);
        rig.form->Locate1->trigger();
        ASSERT_TRUE(waitUntil([&] { return rig.stored() == 3; }, 3000));
        ASSERT_TRUE(rig.form->LocateTimerList->isActive());
        EXPECT_EQ(grid->rowCount(), c.storedBefore);

        ASSERT_TRUE(finished.wait(10000));
        // The new printers only, once the window has ended.
        EXPECT_EQ(grid->rowCount(), 3 - c.storedBefore);
    }
}
