/*
 * Tests CursorFollowHold on a temporary database of three printers. While a dataset is held,
 * moving its current row emits no currentChanged. The hold ends by itself after the turn, through
 * release() or when another dataset is held, and listeners then get at most one currentChanged,
 * for the last row.
 */
#include "CursorFollowHold.h"

#include "Dataset.h"
#include "TempDatabase.h"
#include "frmDMod.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

struct Fleet {
    Fleet()
    {
        for (int i = 1; i <= 3; ++i)
            db.addPrinter(QStringLiteral("K%1").arg(i), QStringLiteral("127.0.2.%1").arg(i), QStringLiteral("P"));
        // The data module is created after the printers are added, so PrinterInfo opens with all
        // three rows, as the first test asserts.
        dmod = db.createDMod();
    }
    TempDatabase db;
    std::unique_ptr<TDMod> dmod;
};

} // namespace

TEST(CursorFollowHold, ListenersFollowOnceWhenTheTurnEndsOrWhenReleased)
{
    enum class End { TurnEnds, Released };
    struct Case {
        const char *name;
        QStringList moves; // printers made current, in order
        End end;
    };
    const Case cases[] = {
        {"no move", {}, End::TurnEnds},
        {"several moves", {QStringLiteral("K3"), QStringLiteral("K1"), QStringLiteral("K2")}, End::TurnEnds},
        {"released before a box", {QStringLiteral("K3"), QStringLiteral("K2")}, End::Released},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        Fleet fleet;
        Dataset *printers = fleet.dmod->PrinterInfo;
        ASSERT_EQ(printers->recordCount(), 3);
        QSignalSpy followed(printers, &Dataset::currentChanged);
        CursorFollowHold hold;
        hold.hold(*printers);
        hold.hold(*printers); // a second answer of the turn joins the hold
        for (const QString &key : test.moves) {
            ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), key));
            EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), key);
        }
        EXPECT_EQ(followed.count(), 0);
        EXPECT_TRUE(hold.held());
        if (test.end == End::Released) {
            hold.release();
            EXPECT_EQ(followed.count(), 1);
        }
        // QTRY_VERIFY runs the event loop until the hold drops by itself, and the wait of 20 gives
        // a late second emission the time to show.
        QTRY_VERIFY(!hold.held());
        QTest::qWait(20);
        // Nothing moved, nothing to follow; otherwise once, to the last row.
        ASSERT_EQ(followed.count(), test.moves.isEmpty() ? 0 : 1);
        if (!test.moves.isEmpty()) {
            // The signal carries the row number the dataset is on.
            EXPECT_EQ(followed.at(0).at(0).toInt(), printers->recNo());
            EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), test.moves.last());
        }
        EXPECT_FALSE(printers->controlsDisabled());
    }
}

TEST(CursorFollowHold, HoldingAnotherDatasetLetsTheFirstGoAndAGoneDatasetIsNoHarm)
{
    Fleet fleet;
    Dataset *printers = fleet.dmod->PrinterInfo;
    // A second dataset on the same connection and table, so holding it holds a different dataset
    // over the same rows.
    auto other = std::make_unique<Dataset>(fleet.dmod->PrintersDB, QStringLiteral("Other"));
    other->setTable(QStringLiteral("tblPrinterInfo"));
    other->open();
    QSignalSpy printersFollowed(printers, &Dataset::currentChanged);

    CursorFollowHold hold;
    hold.hold(*printers);
    ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("K3")));
    // Holding other lets printers go at once: its one move, to K3, reaches listeners and its
    // controls are enabled again.
    hold.hold(*other);
    EXPECT_EQ(printersFollowed.count(), 1);
    EXPECT_FALSE(printers->controlsDisabled());
    EXPECT_TRUE(other->controlsDisabled());

    // Destroying the held dataset ends the hold with no further signal on printers.
    other.reset();
    QTRY_VERIFY(!hold.held());
    EXPECT_EQ(printersFollowed.count(), 1);
}
