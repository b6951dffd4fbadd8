/*
 * Drives the diagnostics dialog against the simulated printer fleet of DialogFixture and checks
 * the SNMP traffic that each control produces, as the fleet records it per printer. openForm
 * builds a fresh PrinterDialogSnmp over the data module's current printer row and community table,
 * then builds the form on top of it. Each test therefore stages printer values, catalogue rows or
 * the selected printer before it opens the form. Tests clear the fleet's request records before
 * the action under test and wait for answers or request counts. Short qWait pauses serve only to
 * show that no further request follows.
 */
#include "frmDiagnostics.h"

#include "DialogFixture.h"
#include "RadioGroup.h"

#include "Dataset.h"
#include "PrinterDialogSnmp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString ReportLevelOid = QStringLiteral("1.3.6.1.4.1.5927.2.3.1.39.0");
// In the level test this object travels in the same set request as the level, with value 1, and
// the printer's saveCount rises.
const QString SaveOID = QStringLiteral("1.3.6.1.4.1.5927.2.3.1.31.0");

class DiagnosticsFormTest : public DialogFixture
{
protected:
    // Replaces m_snmp on every call, so a form built on the previous channel must be gone before
    // this runs. The channel is built on whichever printer row is current at this moment, which is
    // why tests select or locate the printer first.
    std::unique_ptr<TDiagnosticsForm> openForm()
    {
        m_snmp = std::make_unique<PrinterDialogSnmp>(*m_dmod->PrinterInfo, *m_dmod->CmtyNamesTable, m_fleet->port());
        return std::make_unique<TDiagnosticsForm>(*m_dmod, *m_snmp);
    }

    // Finds catalogue row `key` by its OIDID column and returns its OID text, so the expectations
    // follow whatever the catalogue holds.
    QString catalogueOid(int key) const
    {
        return m_dmod->OIDTable->lookup(QStringLiteral("OIDID"), key, QStringLiteral("OID")).toString();
    }

    std::unique_ptr<PrinterDialogSnmp> m_snmp;
};

} // namespace

TEST_F(DiagnosticsFormTest, OpeningReadsTheLevelOnceWithTheWriteCommunity)
{
    // Maps the printer's value to the radio index shown. 0, 1 and 2 map straight through, 7 is
    // past the last choice and shows as 2, and -1 leaves nothing checked.
    const struct {
        int printerLevel;
        int shown;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, -1}};
    for (const auto &c : cases) {
        // Type 2 is the same type the level write carries in its varbinds below. The value is
        // stored before the form exists, so the opening read finds it.
        ASSERT_TRUE(m_fleet->setValue(0, ReportLevelOid, 2, QString::number(c.printerLevel)));
        // Drops the records of the previous iteration so that the count below covers this opening
        // only.
        m_fleet->clearRecords();
        auto form = openForm();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Diagnostics"));
        int answers = 0;
        // Connected after openForm, on the new channel; the answer arrives later, so it is still
        // counted.
        QObject::connect(m_snmp.get(), &PrinterDialogSnmp::answered, [&] { ++answers; });
        ASSERT_TRUE(waitUntil([&] { return answers == 1; })) << c.printerLevel;
        EXPECT_EQ(form->ReportLevelGroup->itemIndex(), c.shown) << c.printerLevel;
        // Gives any write that showing the value might trigger time to reach the printer before
        // the count.
        QTest::qWait(30);
        const QList<RequestRecord> requests = m_fleet->requests(0);
        ASSERT_EQ(requests.size(), 1) << "showing the level read writes nothing back";
        // 0xA0 is the SNMP GetRequest tag.
        EXPECT_EQ(requests[0].pdu, 0xA0);
        EXPECT_EQ(requests[0].community, QStringLiteral("private"));
        EXPECT_EQ(requests[0].oids(), QStringList{ReportLevelOid});
    }
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(DiagnosticsFormTest, ChoosingALevelWritesItThenSavesAndTheSameChoiceSendsNothing)
{
    ASSERT_TRUE(m_fleet->setValue(0, ReportLevelOid, 2, QStringLiteral("1")));
    auto form = openForm();
    // The opening read must be recorded before the clear, or its request could land after it and
    // spoil the count of one.
    ASSERT_TRUE(waitUntil([&] { return form->ReportLevelGroup->itemIndex() == 1; }));
    m_fleet->clearRecords();

    form->ReportLevelGroup->button(2)->click(); // "Label"
    ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 1; }));
    const RequestRecord write = m_fleet->requests(0)[0];
    // 0xA3 is the SNMP SetRequest tag. Level and save go in one request, level first.
    EXPECT_EQ(write.pdu, 0xA3);
    EXPECT_EQ(write.community, QStringLiteral("private"));
    EXPECT_EQ(write.oids(), (QStringList{ReportLevelOid, SaveOID}));
    EXPECT_EQ(write.values(), (QStringList{"2", "1"}));
    EXPECT_EQ(write.varBinds[0].type, 2);
    EXPECT_EQ(write.varBinds[1].type, 2);
    // The printer counts the saves it performs, so this shows the save object was acted on and not
    // merely sent.
    ASSERT_TRUE(waitUntil([&] { return m_fleet->printer(0)->saveCount() == 1; }));
    EXPECT_EQ(m_fleet->valueText(0, ReportLevelOid), QStringLiteral("2"));

    // Clicking the already checked button is no change, so the request count stays at one.
    form->ReportLevelGroup->button(2)->click(); // already chosen
    QTest::qWait(50);
    EXPECT_EQ(m_fleet->requests(0).size(), 1);
}

TEST_F(DiagnosticsFormTest, ServiceButtonsSendTheirCatalogueObjectEachPress)
{
    auto form = openForm();
    // Lets the opening read finish first, so the read cannot be counted among a button's requests
    // after the clear.
    ASSERT_TRUE(waitUntil([&] { return !m_fleet->requests(0).isEmpty(); }));
    // Captions include the trailing space and the & mnemonics exactly as the form sets them.
    const struct {
        QPushButton *button;
        int key;
        const char *caption;
    } buttons[] = {{form->btnPrintTest, 10, "Print &Test "},
                   {form->btnFormFeed, 11, "&Form Feed"},
                   {form->Button3, 9, "&Printer Reset"}};
    for (const auto &b : buttons) {
        EXPECT_EQ(b.button->text(), QLatin1String(b.caption));
        m_fleet->clearRecords();
        // Two presses must give two identical requests, so nothing suppresses a repeated command.
        b.button->click();
        b.button->click();
        ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 2; })) << b.key;
        for (const RequestRecord &request : m_fleet->requests(0)) {
            EXPECT_EQ(request.pdu, 0xA3);
            EXPECT_EQ(request.community, QStringLiteral("private"));
            EXPECT_EQ(request.oids(), QStringList{catalogueOid(b.key)}) << b.key;
            EXPECT_EQ(request.values(), QStringList{QStringLiteral("1")});
        }
    }
}

TEST_F(DiagnosticsFormTest, ControlWithoutItsCatalogueRowDoesNothing)
{
    Dataset &catalogue = *m_dmod->OIDTable;
    // Removes catalogue rows 10 and 39 before the form opens. The expectation below shows that
    // without row 39 there is neither a level read nor a level write.
    for (int key : {10, 39}) {
        ASSERT_TRUE(catalogue.locate(QStringLiteral("OIDID"), key));
        catalogue.remove();
    }
    auto form = openForm();
    form->btnPrintTest->click();
    form->ReportLevelGroup->button(1)->click();
    form->btnFormFeed->click(); // row 11 is still there
    // The form feed's request is the only one that can arrive, so this wait ends on it.
    ASSERT_TRUE(waitUntil([&] { return !m_fleet->requests(0).isEmpty(); }));
    QTest::qWait(50);
    const QList<RequestRecord> requests = m_fleet->requests(0);
    ASSERT_EQ(requests.size(), 1) << "no read, no test print, no level: only the form feed";
    EXPECT_EQ(requests[0].oids(), QStringList{catalogueOid(11)});
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(DiagnosticsFormTest, ErrorAnswersAreIgnoredAndHelpShowsTheTopic)
{
    // The simulated printer answers with an error. Per the checks below, that answer leaves the
    // radio group unchecked and raises no prompt.
    m_fleet->printer(0)->refuse = true;
    auto form = openForm();
    int answers = 0;
    QObject::connect(m_snmp.get(), &PrinterDialogSnmp::answered, [&] { ++answers; });
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    EXPECT_EQ(form->ReportLevelGroup->itemIndex(), -1);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    form->btnHelp->click();
    // This form's help context maps to topic2.html, one of the topics DialogFixture's HelpRecorder
    // serves.
    EXPECT_EQ(m_help.shown, QStringList{QStringLiteral("topic2.html")});
}

TEST_F(DiagnosticsFormTest, ASilentPrinterIsNamedAndALaterAnswerClearsTheWord)
{
    // The read at opening, then a service command, each to an address where nothing answers.
    selectSilentPrinter();
    auto form = openForm();
    // Shortens the wait before a request counts as unanswered, so the status appears within
    // waitUntil's time.
    m_snmp->setNoAnswerInterval(200);
    EXPECT_TRUE(form->StatusLabel->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !form->StatusLabel->text().isEmpty(); }));
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("No answer from 127.0.1.200"));
    EXPECT_EQ(form->ReportLevelGroup->itemIndex(), -1);
    // Cleared by hand so that the next wait sees only the form feed's own report.
    form->StatusLabel->clear();
    form->btnFormFeed->click();
    ASSERT_TRUE(waitUntil([&] { return !form->StatusLabel->text().isEmpty(); }));
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("No answer from 127.0.1.200"));
    EXPECT_TRUE(m_prompter.shown().isEmpty());

    // A printer that answers late: its level is still shown, and the word goes.
    ASSERT_TRUE(m_fleet->setValue(0, ReportLevelOid, 2, QStringLiteral("1")));
    // A 600 ms answer delay outlasts the 150 ms no-answer interval set below, so the word appears
    // first and the real answer arrives afterwards.
    m_fleet->printer(0)->slowMs = 600;
    // Makes printer 0 the current row again so the next channel talks to it.
    ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("IPAddr"), m_fleet->address(0)));
    // The old form was built on the channel that openForm is about to replace, so it goes first.
    form.reset();
    auto late = openForm();
    m_snmp->setNoAnswerInterval(150);
    ASSERT_TRUE(waitUntil([&] { return !late->StatusLabel->text().isEmpty(); }));
    EXPECT_EQ(late->StatusLabel->text(), QStringLiteral("No answer from 127.0.1.1"));
    // Waits up to 5000 ms for the delayed answer. Once it arrives, the level shows and the status
    // text is emptied.
    ASSERT_TRUE(waitUntil([&] { return late->ReportLevelGroup->itemIndex() == 1; }, 5000));
    EXPECT_TRUE(late->StatusLabel->text().isEmpty());
}
