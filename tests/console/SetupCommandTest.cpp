/*
 * Checks the printer setup commands on the main window against a two-printer simulated fleet. The
 * rig opens the setup dialog through each command name; a zero-delay timer drives the dialog from
 * inside its modal loop, editing name and location, then accepting or cancelling. Afterwards the
 * test counts SNMP identity Get requests per printer and reads the grid's current row to confirm
 * that the edited printer, and only that printer, was read back. A final test checks the refusal
 * when no printers are stored.
 */
#include "GridFixture.h"

#include "FleetSimulator.h"
#include "PrinterGridModel.h"
#include "SnmpConversation.h"
#include "WaitUntil.h"
#include "frmSetup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using grid::MainWindowRig;

namespace {

// The SNMP GetRequest PDU tag, compared against each recorded request's PDU type.
constexpr int GetTag = 0xA0;

class SetupCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_rig = std::make_unique<MainWindowRig>(MainWindowRig::OnFleet{2});
        m_fleet = m_rig->fleet();
        ASSERT_TRUE(m_fleet);
    }

    // Stores both simulated printers under their own serial numbers with names that differ from
    // what the printers report.
    void addPrinters()
    {
        for (int i = 0; i < 2; ++i)
            m_rig->db.addPrinter(m_fleet->printer(i)->identity().serial, m_fleet->address(i),
                                 QStringLiteral("Old %1").arg(i + 1));
    }

    // Identity requests (sysObjectID first) printer `index` received.
    int identityRequests(int index) const
    {
        // Counts Get requests whose first variable binding is sysObjectID, which is how an
        // identity read is recognised.
        int count = 0;
        for (const RequestRecord &r : m_fleet->requests(index)) {
            if (r.pdu == GetTag && !r.varBinds.isEmpty()
                && r.varBinds.first().oid == QLatin1String(SnmpObjects::SysObjectID))
                ++count;
        }
        return count;
    }

    // What the grid shows in its current row.
    QString gridText(const QString &field) const
    {
        QTableView *grid = m_rig->form->PrinterInfoGrid;
        const PrinterGridModel *model = m_rig->form->printerGridModel();
        // Resolves the column from the model's field name and the row from the grid's current
        // index.
        const int column = model->sectionOf(field);
        return model->index(grid->currentIndex().row(), column).data().toString();
    }

    std::unique_ptr<MainWindowRig> m_rig;
    FleetSimulator *m_fleet = nullptr;
};

} // namespace

TEST_F(SetupCommandTest, NameAndLocationChangesAreReadBackIntoTheGridAfterTheDialogCloses)
{
    addPrinters();
    m_rig->start(false);
    for (const char *name : {"btnSetup", "MenuPrinterSetup", "Setup1"})
        EXPECT_TRUE(m_rig->form->command(QLatin1String(name))->isEnabled()) << name;
    // Makes the second printer current, so each command targets it.
    ASSERT_TRUE(m_rig->printers()->locate(QStringLiteral("IPAddr"), m_fleet->address(1)));

    struct Case {
        const char *command;
        bool cancel;
        const char *name;
        const char *location;
    };
    // Longer than the printer list holds: the edit keeps what fits.
    const QByteArray longLocation(300, 'L');
    const Case cases[] = {
        {"btnSetup", false, "Renamed By OK", nullptr},          {"Setup1", true, "Typed Then Cancelled", nullptr},
        {"MenuPrinterSetup", false, nullptr, nullptr},          {"Setup1", false, nullptr, "Loading Dock"},
        {"btnSetup", false, nullptr, longLocation.constData()},
    };
    // Cases run in order and build on each other: later rows expect the name saved by the first
    // case to still be shown.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.command);
        // Clears the fleet's request log so identity counts apply to this case alone.
        m_fleet->clearRecords();
        bool seen = false;
        QTimer::singleShot(0, m_rig->form, [&] {
            auto *form = qobject_cast<TSetupForm *>(QApplication::activeModalWidget());
            if (!form)
                return;
            seen = form->parentWidget() == m_rig->form;
            // The inch-count label ends in "xxxx" until the printer's read answer has been shown,
            // so edits are only made after that.
            EXPECT_TRUE(waitUntil([form] { return !form->InchCountLabel->text().endsWith(QLatin1String("xxxx")); }));
            if (test.name)
                form->NameEdit->setText(QString::fromLatin1(test.name));
            if (test.location)
                form->LocationEdit->setText(QString::fromLatin1(test.location));
            if (test.cancel) {
                form->btnCancel->click();
                return;
            }
            // With an edit pending, the first OK starts a write. Once isWriting clears, a second
            // OK is clicked, and the dialog must then be closed.
            form->btnOK->click();
            if (test.name || test.location) {
                EXPECT_TRUE(waitUntil([form] { return !form->isWriting(); }));
                form->btnOK->click();
            }
        });
        m_rig->form->command(QLatin1String(test.command))->trigger();
        ASSERT_TRUE(seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (!test.name && !test.location) {
            // Nothing changed: no identity request, the flag stays clear.
            QTest::qWait(150);
            EXPECT_FALSE(m_rig->form->PrinterChanged);
            EXPECT_EQ(identityRequests(1), 0);
            continue;
        }
        EXPECT_TRUE(m_rig->form->PrinterChanged);
        // Exactly one identity read, and only to the edited printer. This also holds for the
        // cancelled case, whose typed name still sets the flag.
        ASSERT_TRUE(waitUntil([&] { return identityRequests(1) == 1; }));
        EXPECT_EQ(identityRequests(0), 0);
        if (test.location) {
            const QString location = QString::fromLatin1(test.location).left(255);
            ASSERT_TRUE(waitUntil([&] { return gridText(QStringLiteral("PrinterLocation")) == location; }));
            EXPECT_EQ(m_fleet->printer(1)->identity().location, location);
            // The name from the first case survives later cases that only change the location.
            EXPECT_EQ(gridText(QStringLiteral("PrinterName")), QString::fromLatin1(cases[0].name));
            continue;
        }
        // The cancelled rename leaves the grid on the first case's name.
        const QString shown = test.cancel ? QString::fromLatin1(cases[0].name) : QString::fromLatin1(test.name);
        ASSERT_TRUE(waitUntil([&] { return gridText(QStringLiteral("PrinterName")) == shown; }));
        EXPECT_EQ(m_rig->current(QStringLiteral("IPAddr")), m_fleet->address(1));
    }
    EXPECT_TRUE(m_rig->prompter.shown().isEmpty());
}

TEST_F(SetupCommandTest, WithoutPrintersTheCommandOnlySaysSo)
{
    m_rig->start(false);
    QWidget *opened = nullptr;
    // Closes any dialog that does open, so a failure cannot block the test inside a modal loop.
    QTimer::singleShot(0, m_rig->form, [&] {
        opened = QApplication::activeModalWidget();
        if (opened)
            opened->close();
    });
    m_rig->form->MenuPrinterSetupClick();
    QTest::qWait(20);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(m_rig->prompter.texts(), QStringList({QStringLiteral("No printers available to perform this action!")}));
}
