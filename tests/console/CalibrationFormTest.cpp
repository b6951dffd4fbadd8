/*
 * Tests the calibration dialog against a fleet of simulated printers reached over SNMP, by traps
 * and through an LPD sink. openForm builds an SNMP client on the fleet's port and the dialog on
 * top of it. Creating the dialog sends one read of the eleven objects in ReadOids, and the answer
 * fills the controls. The tests then work the controls and check what the fleet recorded: get
 * requests (PDU 0xA0), set requests (0xA3) with their communities and values, and when the read
 * after a write went out. Other tests follow the 40-tick calibrate wait on StatusCheckEvent, which
 * a result trap ends early, and cover keyboard reach, help topics and the sample print.
 */
#include "frmCalibration.h"

#include "CalibrationMonitor.h"
#include "DialogFixture.h"
#include "RadioGroup.h"
#include "SpinEdit.h"

#include "CalibrationExchange.h"
#include "LpdSink.h"
#include "PrinterDialogSnmp.h"
#include "RepeatTimer.h"
#include "SnmpManager.h"
#include "SnmpObjects.h"
#include "StatusPanels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>

namespace {

// Shorthand for the OID of a numbered printer setting, as both the fleet and the dialog address
// it.
QString setting(int number)
{
    return SnmpObjects::settingOid(number);
}

// The objects the dialog's read asks for, in the order it asks for them; recorded read requests
// are compared with this list.
const QStringList ReadOids = {setting(8),  setting(34), setting(16), setting(17), setting(18), setting(20),
                              setting(22), setting(24), setting(23), setting(21), setting(33)};

// A read answer as a printer sends it, every value as text.
SnmpAnswer readAnswer(const QStringList &oids, const QStringList &values)
{
    // Builds an answer to the dialog's read with 1-based object slots, each of type 4 and holding
    // its value as text; values needs at least as many entries as oids.
    SnmpAnswer read;
    // The request id marks the answer as one to a read request.
    read.requestId = int(DialogRequestKind::Read);
    read.community = QStringLiteral("public");
    read.objects.setCount(int(oids.size()));
    for (int i = 0; i < oids.size(); ++i) {
        read.objects.setOid(i + 1, oids[i]);
        read.objects.setType(i + 1, 4);
        read.objects.setValue(i + 1, values[i]);
    }
    return read;
}

class CalibrationFormTest : public DialogFixture
{
protected:
    // m_snmp is made afresh for each form and handed to it by reference; the loops below build
    // each form inside the loop body, so it is destroyed before the next openForm.
    std::unique_ptr<TCalibrationForm> openForm()
    {
        // The client gets the printer table, the community names and the fleet's port, so the
        // form's requests reach the simulated printers.
        m_snmp = std::make_unique<PrinterDialogSnmp>(*m_dmod->PrinterInfo, *m_dmod->CmtyNamesTable, m_fleet->port());
        auto form = std::make_unique<TCalibrationForm>(*m_dmod, *m_snmp, appDir());
        // The 40 one-second ticks, made short: the wait's logic stays as it is.
        form->StatusCheckEvent->setInterval(10);
        return form;
    }

    // Waits for the dialog's read and its answer to be shown.
    void waitForRead(TCalibrationForm &form, int printer = 0)
    {
        // OffsetValLabel stays empty until an answer is shown, so its text is the sign that the
        // read came back; the message names the printer that did not answer.
        ASSERT_TRUE(waitUntil([&] { return !form.OffsetValLabel->text().isEmpty(); }))
            << "no read answer from " << m_fleet->address(printer).toStdString();
    }

    // Held by the fixture so it lasts as long as the form built on it.
    std::unique_ptr<PrinterDialogSnmp> m_snmp;
};

} // namespace

// Sets all eleven objects on printer 0, then expects one get request with the "public" community
// and exactly ReadOids, and a value in every control.
TEST_F(CalibrationFormTest, CreationReadsTheElevenObjectsAndFillsEveryControl)
{
    SimulatedPrinter *printer = m_fleet->printer(0);
    const struct {
        int number;
        const char *value;
    } values[] = {{8, "0"},    {34, "1"}, {16, "3"}, {17, "41"}, {18, "42"}, {20, "201"},
                  {22, "777"}, {24, "0"}, {23, "2"}, {21, "-5"}, {33, "1"}};
    for (const auto &v : values)
        ASSERT_TRUE(m_fleet->setValue(0, setting(v.number), 2, QLatin1String(v.value))) << v.number;
    // The offset is stored as -5 but sent as unsigned: 2^32 - 5 = 4294967291, which the label must
    // turn back into -5.
    printer->unsignedIntegers = true; // the offset arrives as 4294967291

    auto form = openForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Calibration - 127.0.1.1 (Press 1)"));
    EXPECT_EQ(form->TargetIP, QStringLiteral("127.0.1.1"));
    waitForRead(*form);

    const QList<RequestRecord> requests = m_fleet->requests(0);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].pdu, 0xA0);
    EXPECT_EQ(requests[0].community, QStringLiteral("public"));
    EXPECT_EQ(requests[0].oids(), ReadOids);

    // Setting 8 at "0" leaves AlignTOF off, 34 and 33 at "1" turn on AutoCal and indexing, and 24
    // at "0" and 23 at "2" choose the first index type and the third gap mode.
    EXPECT_FALSE(form->AlignTOFCheck->isChecked());
    EXPECT_TRUE(form->AutoCalCheck->isChecked());
    EXPECT_TRUE(form->IdxOnCheck->isChecked());
    EXPECT_EQ(form->RcvGainEdit->valueText(), QStringLiteral("3"));
    EXPECT_EQ(form->TransBrightEdit->valueText(), QStringLiteral("41"));
    EXPECT_EQ(form->RefBrightEdit->valueText(), QStringLiteral("42"));
    EXPECT_EQ(form->FilterEdit->valueText(), QStringLiteral("201"));
    EXPECT_EQ(form->ADValueEdit->text(), QStringLiteral("777"));
    EXPECT_EQ(form->IndexTypeGroup->itemIndex(), 0);
    EXPECT_EQ(form->IndexModeGroup->itemIndex(), 2);
    // The label shows the offset the printer holds, while OffsetEdit holds the adjustment to send,
    // which starts at 0.
    EXPECT_EQ(form->OffsetValLabel->text(), QStringLiteral("-5"));
    EXPECT_EQ(form->OffsetEdit->valueText(), QStringLiteral("0"));
    // Filling is no change: Apply and Cancel stay off, and with indexing on
    // the gap index mode is enabled even though "Bar" was read.
    EXPECT_FALSE(form->btnApply->isEnabled());
    EXPECT_FALSE(form->btnCancel->isEnabled());
    EXPECT_TRUE(form->IndexModeGroup->isEnabled());
    // With indexing on, TOFSheet has a tab and TabSheet3 has none.
    EXPECT_TRUE(form->CalibPageControl->isTabVisible(form->CalibPageControl->indexOf(form->TOFSheet)));
    EXPECT_FALSE(form->CalibPageControl->isTabVisible(form->CalibPageControl->indexOf(form->TabSheet3)));
}

// Feeds answers straight to CalSnmpGetResponse while printer 0 stays silent, so no real answer
// interferes. The same eleven values come in forward, reversed and rotated order, and every order
// must give the same controls.
TEST_F(CalibrationFormTest, AnswerObjectsFillTheSameControlsInAnyOrder)
{
    m_fleet->printer(0)->silent = true;
    auto form = openForm();
    struct Bind {
        QString oid;
        QString value;
    };
    const QList<Bind> forward = {{setting(8), "1"},           {setting(34), "0"},  {setting(16), "1"},
                                 {setting(17), "12"},         {setting(18), "13"}, {setting(20), "14"},
                                 {setting(22), "15"},         {setting(24), "1"},  {setting(23), "7"},
                                 {setting(21), "4294967291"}, {setting(33), "5"}};
    // reversed runs from setting 33 back to setting 8.
    QList<Bind> reversed(forward.rbegin(), forward.rend());
    // mixed starts at the sixth object and wraps round to the first five.
    QList<Bind> mixed = forward.mid(5) + forward.mid(0, 5);
    // Objects the dialog does not know are skipped.
    mixed.insert(3, {QStringLiteral("1.3.6.1.4.1.5927.2.3.1.99.0"), QStringLiteral("x")});
    mixed.insert(0, {QStringLiteral("1.3.6.1.4.1.5927.2.3.1.8"), QStringLiteral("0")});

    // mixed also carries the two unknown objects inserted above, so the same expectations cover
    // skipping them.
    for (const QList<Bind> &answer : {forward, reversed, mixed}) {
        // Controls are reset before each answer, so every order has to set them itself; keeping
        // btnApply off checks that filling enables nothing.
        form->IndexTypeGroup->setItemIndex(-1);
        form->IndexModeGroup->setItemIndex(-1);
        form->AlignTOFCheck->setChecked(false);
        form->btnApply->setEnabled(false);
        SnmpAnswer read;
        read.requestId = int(DialogRequestKind::Read);
        read.community = QStringLiteral("public");
        read.sourceAddress = QStringLiteral("127.0.1.1");
        // Address and port of printer 0, as a real answer would carry them.
        read.sourcePort = 161;
        read.objects.setCount(int(answer.size()));
        for (int i = 0; i < answer.size(); ++i) {
            read.objects.setOid(i + 1, answer[i].oid);
            read.objects.setType(i + 1, 4);
            read.objects.setValue(i + 1, answer[i].value);
        }
        form->CalSnmpGetResponse(read);
        EXPECT_TRUE(form->AlignTOFCheck->isChecked());
        EXPECT_FALSE(form->AutoCalCheck->isChecked());
        EXPECT_TRUE(form->IdxOnCheck->isChecked());
        EXPECT_EQ(form->RcvGainEdit->value(), 1);
        EXPECT_EQ(form->TransBrightEdit->value(), 12);
        EXPECT_EQ(form->RefBrightEdit->value(), 13);
        EXPECT_EQ(form->FilterEdit->value(), 14);
        EXPECT_EQ(form->ADValueEdit->text(), QStringLiteral("15"));
        EXPECT_EQ(form->IndexTypeGroup->itemIndex(), 1);
        // 23 is "7", past the gap mode group's last item, index 3, so the last item is chosen.
        EXPECT_EQ(form->IndexModeGroup->itemIndex(), 3) << "beyond the last item chooses the last";
        // "4294967291" is 2^32 - 5, shown as "-5".
        EXPECT_EQ(form->OffsetValLabel->text(), QStringLiteral("-5"));
        EXPECT_FALSE(form->btnApply->isEnabled());
    }
}

// Answers are applied in order, and the first value that is not a number stops the rest.
TEST_F(CalibrationFormTest, ValueThatIsNoNumberEndsTheAnswerThereAndLeavesTheHandlersWorking)
{
    m_fleet->printer(0)->silent = true;
    auto form = openForm();
    // The sensor edit takes its text as it is; the check box's "on" ends the
    // answer: what came before it is shown, what came after is not.
    const QStringList oids = {setting(34), setting(24), setting(17), setting(33), setting(21), setting(8)};
    // 34 turns AutoCal on, 24 chooses the second index type and 17 puts "bright" into its edit as
    // text; then 33's "on" fails, so 21 and 8 after it are not applied.
    form->CalSnmpGetResponse(readAnswer(oids, {"1", "1", "bright", "on", "3", "1"}));

    EXPECT_TRUE(form->AutoCalCheck->isChecked());
    EXPECT_EQ(form->IndexTypeGroup->itemIndex(), 1);
    EXPECT_EQ(form->TransBrightEdit->text(), QStringLiteral("bright"));
    EXPECT_FALSE(form->IdxOnCheck->isChecked());
    EXPECT_TRUE(form->OffsetValLabel->text().isEmpty());
    EXPECT_FALSE(form->AlignTOFCheck->isChecked());
    // One prompt names the bad value.
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("'on' is not a valid integer value")});
    // A cut answer fills nothing to write from.
    EXPECT_FALSE(form->isFilled());
    // The change handlers run again.
    EXPECT_FALSE(form->btnCancel->isEnabled());
    // The handlers were off while filling; a click now enables Cancel, but Apply stays off because
    // no full answer has been shown.
    form->IdxOnCheck->click();
    EXPECT_TRUE(form->btnCancel->isEnabled());
    EXPECT_FALSE(form->btnApply->isEnabled());
}

// With a silent printer selected, every page and control the operator uses, including the sample
// print Button2, is enabled before any answer. Only the writing buttons stay off, and a change
// enables Cancel but not Apply.
TEST_F(CalibrationFormTest, BeforeAnyAnswerEveryPageAndPrintSampleCanBeReached)
{
    selectSilentPrinter();
    writeSample("0123456789");
    auto form = openForm();
    // A 200 ms no-answer interval brings the status text quickly; it names the selected printer's
    // address.
    m_snmp->setNoAnswerInterval(200);
    EXPECT_TRUE(form->CalibPageControl->isTabVisible(form->CalibPageControl->indexOf(form->TOFSheet)));
    for (QWidget *w : std::initializer_list<QWidget *>{form->IdxOnCheck, form->IndexTypeGroup, form->IndexModeGroup,
                                                       form->AutoCalCheck, form->Button2, form->AlignTOFCheck})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // No write before the printer's values are shown.
    EXPECT_FALSE(form->btnCalibrate->isEnabled());
    EXPECT_FALSE(form->btnApply->isEnabled());
    form->AlignTOFCheck->click();
    EXPECT_FALSE(form->btnApply->isEnabled());
    EXPECT_TRUE(form->btnCancel->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !form->CalStatusBar->panelText(0).isEmpty(); }));
    EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("No answer from 127.0.1.200"));
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
}

// Printer 0 stays silent, so the only request is the first read.
TEST_F(CalibrationFormTest, NothingIsWrittenToASilentPrinterAndALateAnswerStillCounts)
{
    m_fleet->printer(0)->silent = true;
    auto form = openForm();
    m_snmp->setNoAnswerInterval(150);
    ASSERT_TRUE(waitUntil([&] { return !form->CalStatusBar->panelText(0).isEmpty(); }));
    EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("No answer from 127.0.1.1"));
    form->IdxOnCheck->click();
    form->btnApply->click();
    // The disabled Apply button's click does nothing, so both handlers are also called directly:
    // they must refuse to write by themselves, start no wait, and leave the first read as the only
    // request.
    form->btnApplyClick();
    form->btnCalibrateClick();
    EXPECT_FALSE(form->isWaiting());
    QTest::qWait(50);
    ASSERT_EQ(m_fleet->requests(0).size(), 1);
    EXPECT_EQ(m_fleet->requests(0)[0].pdu, 0xA0);

    // The printer wakes up, slowly: the next read's answer comes after the
    // dialog said it was missing, and is shown all the same.
    m_fleet->printer(0)->silent = false;
    // 500 ms is longer than the 150 ms no-answer interval, so the status reports no answer before
    // the answer arrives.
    m_fleet->printer(0)->slowMs = 500;
    // Clearing the panel lets the wait below see the new no-answer text rather than the old one.
    form->CalStatusBar->setPanelText(0, QString());
    form->SendCalibrationRead();
    ASSERT_TRUE(waitUntil([&] { return !form->CalStatusBar->panelText(0).isEmpty(); }));
    EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("No answer from 127.0.1.1"));
    // The late answer still fills the form, clears the status text and enables Calibrate.
    ASSERT_TRUE(waitUntil([&] { return form->isFilled(); }, 5000));
    EXPECT_TRUE(form->CalStatusBar->panelText(0).isEmpty());
    EXPECT_TRUE(form->btnCalibrate->isEnabled());
}

// Each case first sets sound values, then puts one radio-group value out of its group's range
// while indexing is on (33 = 1). A change makes Apply and Calibrate clickable, yet both refuse:
// two identical Error prompts that name the group, no wait and no request.
TEST_F(CalibrationFormTest, AValueOutsideItsControlsRangeIsRefusedAndNamed)
{
    const struct {
        int number;
        int type;
        const char *value;
        const char *text;
    } cases[] = {
        {24, 2, "-1", "Index Type: no item is chosen."},
        {23, 2, "-4", "Gap Index Mode: no item is chosen."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const struct {
            int number;
            const char *value;
        } sound[] = {{16, "1"}, {17, "20"}, {20, "100"}, {24, "1"}, {23, "1"}, {33, "1"}};
        for (const auto &v : sound)
            ASSERT_TRUE(m_fleet->setValue(0, setting(v.number), 2, QLatin1String(v.value)));
        ASSERT_TRUE(m_fleet->setValue(0, setting(c.number), c.type, QLatin1String(c.value)));
        m_prompter.clear();
        auto form = openForm();
        ASSERT_TRUE(waitUntil([&] { return form->isFilled(); }));
        // Cleared after the read, so the final check sees only what Apply and Calibrate sent.
        m_fleet->clearRecords();
        form->AlignTOFCheck->click();
        ASSERT_TRUE(form->btnApply->isEnabled());
        ASSERT_TRUE(form->btnCalibrate->isEnabled());
        form->btnApply->click();
        form->btnCalibrate->click();
        EXPECT_FALSE(form->isWaiting());
        const QString text = QLatin1String(c.text) + QStringLiteral("\n\nNothing was sent to the printer.");
        ASSERT_EQ(m_prompter.shown().size(), 2);
        for (const auto &shown : m_prompter.shown()) {
            EXPECT_EQ(shown.kind, Prompter::Kind::Error);
            EXPECT_EQ(shown.text, text);
        }
        QTest::qWait(50);
        EXPECT_TRUE(m_fleet->requests(0).isEmpty());
    }
}

// Each case changes values the operator cannot reach. Toggling indexing twice enables Apply
// without changing any value, and the write must send them back as read.
TEST_F(CalibrationFormTest, WhatTheOperatorCannotChangeGoesBackAsRead)
{
    // The sensor values sit on a page never shown; with indexing off the
    // index type and gap index mode cannot be clicked either. None of them
    // may stop a write: each goes back as the printer gave it.
    const QList<QPair<int, QString>> sound = {{8, "0"},    {34, "1"}, {16, "1"}, {17, "20"}, {18, "30"},
                                              {20, "100"}, {24, "1"}, {23, "1"}, {33, "1"}};
    // In written, the ninth value, setting 21, is the adjustment from OffsetEdit, 0 here, not the
    // read offset. With indexing off, -1 for the index type and -4 for the gap mode both go back
    // as -1.
    const struct {
        const char *name;
        QList<QPair<int, QString>> read;
        QStringList written; // 8, 34, 16, 17, 18, 20, 24, 23, 21, 33, 31
    } cases[] = {
        {"ReceiverGainNine", {{16, "9"}}, {"0", "1", "9", "20", "30", "100", "1", "1", "0", "1", "1"}},
        {"FilterThreshold300", {{20, "300"}}, {"0", "1", "1", "20", "30", "300", "1", "1", "0", "1", "1"}},
        {"EverySensorOutside",
         {{16, "-2"}, {17, "81"}, {18, "2147483647"}, {20, "256"}},
         {"0", "1", "-2", "81", "2147483647", "256", "1", "1", "0", "1", "1"}},
        {"NoIndexTypeWhileIndexingIsOff",
         {{33, "0"}, {24, "-1"}, {23, "-4"}},
         {"0", "1", "1", "20", "30", "100", "-1", "-1", "0", "0", "1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Pairs in c.read come after sound, so they replace the sound values of the same settings.
        for (const auto &[number, value] : sound + c.read)
            ASSERT_TRUE(m_fleet->setValue(0, setting(number), 2, value)) << number;
        m_prompter.clear();
        auto form = openForm();
        ASSERT_TRUE(waitUntil([&] { return form->isFilled(); }));
        // Calibrate is only enabled with indexing on, so the calibrate check below runs only for
        // cases read that way.
        const bool indexing = form->IdxOnCheck->isChecked();
        // A change that leaves every value as read: indexing on and off again.
        form->IdxOnCheck->click();
        form->IdxOnCheck->click();
        ASSERT_EQ(form->IdxOnCheck->isChecked(), indexing);
        ASSERT_TRUE(form->btnApply->isEnabled());
        m_fleet->clearRecords();
        form->btnApply->click();
        ASSERT_TRUE(waitUntil([&] { return !m_fleet->requests(0).isEmpty(); }));
        EXPECT_EQ(m_fleet->requests(0)[0].pdu, 0xA3);
        EXPECT_EQ(m_fleet->requests(0)[0].values(), c.written);

        if (indexing) {
            ASSERT_TRUE(form->btnCalibrate->isEnabled());
            m_fleet->clearRecords();
            form->btnCalibrate->click();
            EXPECT_TRUE(form->isWaiting());
            ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() >= 2; }));
            EXPECT_EQ(m_fleet->requests(0)[0].values(), c.written);
            // The second request is the calibrate command alone.
            EXPECT_EQ(m_fleet->requests(0)[1].oids(), QStringList{TCalibrationForm::CalibrateOID});
        }
        QTest::qWait(50);
        EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
    }
}

// A value that cannot be written as an integer blocks both Apply and Calibrate.
TEST_F(CalibrationFormTest, AHiddenValueThatIsNoNumberCannotGoBackAndIsNamed)
{
    // An INTEGER cannot carry it: the write is refused, naming the field.
    m_fleet->printer(0)->silent = true;
    auto form = openForm();
    ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 1; }));
    // Values follow ReadOids order, so "bright" lands on setting 17, Transmitter Bright, which the
    // message must name.
    form->CalSnmpGetResponse(readAnswer(ReadOids, {"0", "1", "1", "bright", "30", "100", "7", "1", "1", "0", "1"}));
    ASSERT_TRUE(form->isFilled());
    // The AutoCal click is a change that enables Apply; both buttons then refuse with the same
    // message, and no request follows the read.
    form->AutoCalCheck->click();
    form->btnApply->click();
    form->btnCalibrate->click();
    EXPECT_FALSE(form->isWaiting());
    EXPECT_EQ(m_prompter.texts(),
              QStringList(2, QStringLiteral("Transmitter Bright: \"bright\" is not a whole number.\n\n"
                                            "Nothing was sent to the printer.")));
    QTest::qWait(50);
    EXPECT_EQ(m_fleet->requests(0).size(), 1);
}

// IndexModeGroup follows the index type, off for Bar and on for Gap, and either click enables
// Apply.
TEST_F(CalibrationFormTest, EnablingFollowsTheOperatorsClicks)
{
    auto form = openForm();
    waitForRead(*form);
    ASSERT_TRUE(form->IdxOnCheck->isChecked());
    ASSERT_FALSE(form->btnApply->isEnabled());

    form->IndexTypeGroup->button(0)->click(); // Bar
    EXPECT_FALSE(form->IndexModeGroup->isEnabled());
    EXPECT_TRUE(form->btnApply->isEnabled());
    form->IndexTypeGroup->button(1)->click(); // Gap
    EXPECT_TRUE(form->IndexModeGroup->isEnabled());

    form->btnApply->setEnabled(false);
    form->btnCancel->setEnabled(false);
    form->OffsetEdit->setValue(4);
    // An OffsetEdit change enables Apply by itself.
    EXPECT_TRUE(form->btnApply->isEnabled());

    form->btnApply->setEnabled(false);
    // Turning indexing off disables the index groups, AutoCal and Calibrate, takes away TOFSheet's
    // tab, and counts as a change.
    form->IdxOnCheck->click(); // indexing off
    for (QWidget *w : std::initializer_list<QWidget *>{form->IndexTypeGroup, form->IndexModeGroup, form->AutoCalCheck,
                                                       form->btnCalibrate})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->CalibPageControl->isTabVisible(form->CalibPageControl->indexOf(form->TOFSheet)));
    EXPECT_TRUE(form->btnApply->isEnabled());
}

// Sets the sensor values and an offset of -5, changes three controls, and follows one Apply: a
// write, then a read about three seconds later.
TEST_F(CalibrationFormTest, ApplyWritesTheSettingsAndReadsAgainThreeSecondsLater)
{
    const struct {
        int number;
        int value;
    } values[] = {{8, 0}, {16, 1}, {17, 33}, {18, 44}, {20, 200}, {22, 512}, {21, -5}};
    for (const auto &v : values)
        ASSERT_TRUE(m_fleet->setValue(0, setting(v.number), 2, QString::number(v.value)));
    auto form = openForm();
    // The 3000 ms timer sets the delay between the write and the read after it.
    EXPECT_EQ(form->PostSetTimer->interval(), 3000);
    waitForRead(*form);
    form->AlignTOFCheck->click(); // on
    form->IndexModeGroup->button(3)->click();
    form->OffsetEdit->setValue(3);
    ASSERT_TRUE(form->btnApply->isEnabled());
    m_fleet->clearRecords();

    QElapsedTimer clock;
    clock.start();
    form->btnApply->click();
    EXPECT_EQ(form->OffsetEdit->valueText(), QStringLiteral("0")) << "the adjustment is sent once";
    EXPECT_FALSE(form->btnApply->isEnabled());
    EXPECT_FALSE(form->btnCancel->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 2; }, 6000));
    const qint64 elapsed = clock.elapsed();
    const QList<RequestRecord> requests = m_fleet->requests(0);
    const RequestRecord &write = requests[0];
    EXPECT_EQ(write.pdu, 0xA3);
    EXPECT_EQ(write.community, QStringLiteral("private"));
    EXPECT_EQ(write.oids(), (QStringList{setting(8), setting(34), setting(16), setting(17), setting(18), setting(20),
                                         setting(24), setting(23), setting(21), setting(33), setting(31)}));
    // Values follow the OIDs above: 8 is "1" after the AlignTOF click, 23 is "3" from the fourth
    // gap mode button, and 21 is the adjustment 3. Setting 22, shown in ADValueEdit, is not
    // written.
    EXPECT_EQ(write.values(), (QStringList{"1", "1", "1", "33", "44", "200", "1", "3", "3", "1", "1"}));
    for (const SnmpTextObject &bind : write.varBinds)
        EXPECT_EQ(bind.type, 2) << bind.oid.toStdString();
    EXPECT_EQ(requests[1].pdu, 0xA0);
    EXPECT_EQ(requests[1].oids(), ReadOids);
    // 2900 ms leaves 100 ms of slack under the 3000 ms timer.
    EXPECT_GE(requests[1].elapsedMs - write.elapsedMs, 2900);
    EXPECT_GE(elapsed, 2900);

    // The printer added the adjustment; the dialog shows what it holds now.
    ASSERT_TRUE(waitUntil([&] { return form->OffsetValLabel->text() == QStringLiteral("-2"); }));
    EXPECT_TRUE(form->AlignTOFCheck->isChecked());
    EXPECT_EQ(form->IndexModeGroup->itemIndex(), 3);
    EXPECT_FALSE(form->btnApply->isEnabled());
}

// A refusing printer answers the read with an error; the dialog shows it in a Plain prompt and
// fills no control.
TEST_F(CalibrationFormTest, ErrorAnswerIsShownAndChangesNoControl)
{
    m_fleet->printer(0)->refuse = true;
    auto form = openForm();
    ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }));
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Plain);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("ErrorIndex: 0 - ErrorStatus 5"));
    EXPECT_TRUE(form->OffsetValLabel->text().isEmpty());
    EXPECT_FALSE(form->IdxOnCheck->isChecked());
}

namespace {
// One calibrate outcome: whether the printer reports failure or stays silent, the status text
// expected at the end, and whether a read follows.
struct CalibrationCase {
    const char *name;
    bool fails;
    bool silent;
    const char *finalText;
    bool readsAgain;
};
} // namespace

class CalibrateNowTest : public CalibrationFormTest, public ::testing::WithParamInterface<CalibrationCase>
{ };

// Calibrate writes the settings, sends the command and waits. Until the wait ends on a result trap
// or after the 40th tick, the dialog is disabled, status panel 1 moves and reject is ignored.
TEST_P(CalibrateNowTest, EndsOnTheResultTrapOrAfterFortyTicks)
{
    const CalibrationCase &c = GetParam();
    auto form = openForm();
    waitForRead(*form);
    m_fleet->printer(0)->calibrationFails = c.fails;
    m_fleet->printer(0)->silent = c.silent;
    form->OffsetEdit->setValue(2); // a pending adjustment goes out first
    m_fleet->clearRecords();
    std::vector<int> ticks;
    // Records each tick's count, so the test can tell a wait cut short from one that ran all 40
    // ticks.
    QObject::connect(form->StatusCheckEvent, &RepeatTimerEvent::timer,
                     [&] { ticks.push_back(form->StatusCheckEvent->count()); });
    QSignalSpy closed(form.get(), &QDialog::finished);

    form->btnCalibrate->click();
    EXPECT_TRUE(form->isWaiting());
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(form->CalStatusBar->isMoving(1));
    EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("Calibrating"));
    form->reject(); // no way out while the wait runs
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(form->isWaiting());

    ASSERT_TRUE(waitUntil([&] { return !form->isWaiting(); }, 8000));
    EXPECT_EQ(form->CalStatusBar->panelText(0), QLatin1String(c.finalText));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->CalStatusBar->isMoving(1));
    // The end mark is back at 0 when the wait ends.
    EXPECT_EQ(form->CalStatusBarTag, 0);
    EXPECT_FALSE(form->btnApply->isEnabled());
    EXPECT_FALSE(form->btnCancel->isEnabled());
    if (c.silent)
        EXPECT_EQ(ticks.back(), 40);
    else
        EXPECT_LT(ticks.back(), 40);

    // The settings, the command, and a read after a result.
    ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() >= (c.readsAgain ? 3 : 2); }));
    const QList<RequestRecord> requests = m_fleet->requests(0);
    EXPECT_EQ(requests[0].pdu, 0xA3);
    EXPECT_EQ(requests[0].community, QStringLiteral("private"));
    EXPECT_EQ(requests[0].varBinds.size(), 11);
    // Bind 8 is setting 21 in write order and carries the pending adjustment 2.
    EXPECT_EQ(requests[0].varBinds[8].value, QStringLiteral("2"));
    EXPECT_EQ(requests[1].pdu, 0xA3);
    EXPECT_EQ(requests[1].community, QStringLiteral("public")) << "the calibrate command goes with the read community";
    EXPECT_EQ(requests[1].oids(), QStringList{QStringLiteral("1.3.6.1.4.1.5927.2.2.5.0")});
    EXPECT_EQ(requests[1].values(), QStringList{QStringLiteral("1")});
    if (c.readsAgain) {
        EXPECT_EQ(requests[2].pdu, 0xA0);
        EXPECT_EQ(requests[2].oids(), ReadOids);
    }
    QTest::qWait(50);
    // A short wait shows no further request: one read after a result, none after a time-out.
    EXPECT_EQ(m_fleet->requests(0).size(), c.readsAgain ? 3 : 2);
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Results, CalibrateNowTest,
                         ::testing::Values(CalibrationCase{"Success", false, false, "Recalibration Successful", true},
                                           CalibrationCase{"Failure", true, false, "Recalibration Failed", true},
                                           CalibrationCase{"SilentPrinter", false, true,
                                                           "Operation Timed Out: Printer Not Responding", false}),
                         [](const ::testing::TestParamInfo<CalibrationCase> &caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// The printer takes the settings but refuses the command. Each refusal is shown, and the wait goes
// on to its 40 ticks or to a result trap.
TEST_F(CalibrationFormTest, ARefusedCalibrateCommandIsShownAndTheWaitRunsOnToItsEnd)
{
    auto form = openForm();
    waitForRead(*form);
    // Ticks long enough that the refusal surely comes while the wait runs.
    form->StatusCheckEvent->setInterval(50);
    // Someone gave the printer another read community: it still takes the
    // settings (write community) but refuses the command (read community).
    const QString readCommunityOid =
        m_dmod->OIDTable->lookup(QStringLiteral("OIDID"), 45, QStringLiteral("OID")).toString();
    // Type 4 stores the new community as text.
    ASSERT_TRUE(m_fleet->setValue(0, readCommunityOid, 4, QStringLiteral("elsewhere")));
    std::vector<int> ticks;
    QObject::connect(form->StatusCheckEvent, &RepeatTimerEvent::timer,
                     [&] { ticks.push_back(form->StatusCheckEvent->count()); });
    const QString refusal = QStringLiteral("ErrorIndex: 0 - ErrorStatus 5");

    // Refused again and again, without a result: each wait runs its 40 ticks.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ticks.clear();
        m_fleet->clearRecords();
        form->btnCalibrate->click();
        // Each round's refusal adds one Plain prompt; the wait keeps running after it and times
        // out only at the 40th tick.
        ASSERT_TRUE(waitUntil([&] { return m_prompter.shown().size() == round; }));
        EXPECT_EQ(m_prompter.shown().last().kind, Prompter::Kind::Plain);
        EXPECT_EQ(m_prompter.lastText(), refusal);
        EXPECT_TRUE(form->isWaiting());
        EXPECT_FALSE(form->isEnabled());
        EXPECT_TRUE(form->CalStatusBar->isMoving(1));
        EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("Calibrating"));
        ASSERT_TRUE(waitUntil([&] { return !form->isWaiting(); }, 8000));
        EXPECT_EQ(ticks.front(), 1);
        EXPECT_EQ(ticks.back(), 40);
        EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("Operation Timed Out: Printer Not Responding"));
        EXPECT_TRUE(form->isEnabled());
        const QList<RequestRecord> requests = m_fleet->requests(0);
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[0].community, QStringLiteral("private"));
        EXPECT_EQ(requests[1].community, QStringLiteral("public"));
        EXPECT_EQ(requests[1].oids(), QStringList{TCalibrationForm::CalibrateOID});
    }

    // Refused, and yet the printer reports a result: it ends the wait at the
    // next tick, and the dialog reads again.
    ticks.clear();
    m_fleet->clearRecords();
    form->btnCalibrate->click();
    ASSERT_TRUE(waitUntil([&] { return m_prompter.shown().size() == 3; }));
    ASSERT_TRUE(form->isWaiting());
    // A type-6 trap from printer 0 with the success text ends the wait before the 40th tick,
    // although the command was refused.
    ASSERT_TRUE(m_fleet->sendTrap(0, 6, 6, QStringLiteral("Recalibration Successful")));
    ASSERT_TRUE(waitUntil([&] { return !form->isWaiting(); }, 8000));
    EXPECT_LT(ticks.back(), 40);
    EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("Recalibration Successful"));
    ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 3; }));
    EXPECT_EQ(m_fleet->requests(0)[2].pdu, 0xA0);
    EXPECT_EQ(m_fleet->requests(0)[2].oids(), ReadOids);
    // That read goes with the read community too, and is refused in its turn.
    ASSERT_TRUE(waitUntil([&] { return m_prompter.shown().size() == 4; }));
    EXPECT_EQ(m_prompter.texts(), QStringList(4, refusal));
}

// The first panel is at least 4 pixels wider than the time-out message measured in the bar's font.
TEST_F(CalibrationFormTest, TheStatusPanelShowsTheTimeOutTextWhole)
{
    auto form = openForm();
    const QFontMetrics metrics(form->CalStatusBar->font());
    EXPECT_GE(form->CalStatusBar->panelWidth(0),
              metrics.horizontalAdvance(QStringLiteral("Operation Timed Out: Printer Not Responding")) + 4);
}

// The tick count starts again from 1 for each calibration, whatever ended the one before.
TEST_F(CalibrationFormTest, EverySecondCalibrationWaitsAFreshCount)
{
    auto form = openForm();
    waitForRead(*form);
    std::vector<int> ticks;
    QObject::connect(form->StatusCheckEvent, &RepeatTimerEvent::timer,
                     [&] { ticks.push_back(form->StatusCheckEvent->count()); });

    // First a result ends the wait early...
    form->btnCalibrate->click();
    ASSERT_TRUE(waitUntil([&] { return !form->isWaiting(); }, 8000));
    ASSERT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("Recalibration Successful"));
    ASSERT_LT(ticks.back(), 40);

    // ...then a printer that stays silent is waited for the full 40 ticks.
    m_fleet->printer(0)->silent = true;
    ticks.clear();
    form->btnCalibrate->click();
    ASSERT_TRUE(waitUntil([&] { return !form->isWaiting(); }, 8000));
    EXPECT_EQ(ticks.front(), 1);
    EXPECT_EQ(ticks.back(), 40);
    EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("Operation Timed Out: Printer Not Responding"));

    // And once more after the time-out.
    ticks.clear();
    form->btnCalibrate->click();
    ASSERT_TRUE(waitUntil([&] { return !form->isWaiting(); }, 8000));
    // All 40 ticks again after a time-out show the count restarted.
    EXPECT_EQ(ticks.size(), 40u);
}

// A failure trap (type 5) comes before Calibrate is clicked and sets CalStatusBarTag to 5; the
// wait then ends at its first tick and clears the tag.
TEST_F(CalibrationFormTest, ResultThatCameBeforeTheWaitEndsItAtTheFirstTick)
{
    auto form = openForm();
    waitForRead(*form);
    m_fleet->printer(0)->silent = true;
    ASSERT_TRUE(m_fleet->sendTrap(0, 5, 6, QStringLiteral("Recalibration Failed")));
    ASSERT_TRUE(waitUntil([&] { return form->CalStatusBarTag == 5; }));
    EXPECT_EQ(form->CalStatusBar->panelText(0), QStringLiteral("Recalibration Failed"));

    std::vector<int> ticks;
    QObject::connect(form->StatusCheckEvent, &RepeatTimerEvent::timer,
                     [&] { ticks.push_back(form->StatusCheckEvent->count()); });
    m_fleet->clearRecords();
    form->btnCalibrate->click();
    ASSERT_TRUE(waitUntil([&] { return !form->isWaiting(); }));
    EXPECT_EQ(ticks, std::vector<int>{1});
    EXPECT_EQ(form->CalStatusBarTag, 0);
    // The read after the result goes out (the printer does not answer it).
    ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 3; }));
    EXPECT_EQ(m_fleet->requests(0)[2].pdu, 0xA0);
}

// Traps from printer 1 of each type reach the handler but must leave this dialog's status alone; a
// type-4 trap of printer 0 then sets only its own text. While the dialog lives it is the window's
// calibration monitor and the global CalibrationForm, and both are cleared when it is destroyed.
TEST_F(CalibrationFormTest, TrapsOfOtherPrintersOrWithoutADialogChangeNothing)
{
    {
        auto form = openForm();
        waitForRead(*form);
        form->CalStatusBar->setPanelText(0, QStringLiteral("before"));
        const struct {
            int printer;
            int type;
        } traps[] = {{1, 6}, {1, 5}, {1, 4}};
        for (const auto &t : traps)
            ASSERT_TRUE(m_fleet->sendTrap(t.printer, t.type, 6, QStringLiteral("other printer")));
        // A trap of our printer afterwards shows the others were handled and ignored.
        ASSERT_TRUE(m_fleet->sendTrap(0, 4, 6, QStringLiteral("Recalibrating")));
        ASSERT_TRUE(waitUntil([&] { return form->CalStatusBar->panelText(0) == QStringLiteral("Recalibrating"); }));
        EXPECT_EQ(form->CalStatusBarTag, 0) << "type 4 sets no end mark";
        // Four traps sent and four accepted: the handler takes each trap whether or not the dialog
        // uses it.
        EXPECT_EQ(m_trapHandler->acceptedCount(), 4u);
        EXPECT_EQ(m_window.calibrationMonitor(), form.get());
        EXPECT_EQ(CalibrationForm, form.get());
    }
    EXPECT_EQ(m_window.calibrationMonitor(), nullptr);
    EXPECT_EQ(CalibrationForm, nullptr);
    const quint64 before = m_trapHandler->acceptedCount();
    ASSERT_TRUE(m_fleet->sendTrap(0, 6, 6, QStringLiteral("Recalibration Successful")));
    ASSERT_TRUE(waitUntil([&] { return m_trapHandler->acceptedCount() == before + 1; }));
}

// Escape closes the dialog only once a change has enabled Cancel, and closing sends no request.
TEST_F(CalibrationFormTest, EscapeClosesOnlyWhileCancelIsOn)
{
    auto form = openForm();
    waitForRead(*form);
    form->show();
    QSignalSpy closed(form.get(), &QDialog::finished);
    QTest::keyClick(form->OffsetEdit, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(form->isVisible());

    form->AutoCalCheck->click(); // a change: Cancel answers now
    ASSERT_TRUE(form->btnCancel->isEnabled());
    QTest::keyClick(form->OffsetEdit, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    // Closing by Escape rejects the dialog.
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
    QTest::qWait(30);
    EXPECT_EQ(m_fleet->requests(0).size(), 1) << "closing sends nothing";
}

// For each of four ways to change pages, five presses must reach only pages that are shown and
// enabled, and must reach every shown page. TabSheet3 has no tab rectangle in any pass, and
// TOFSheet has none with indexing off.
TEST_F(CalibrationFormTest, TheKeyboardReachesOnlyThePagesThatAreShown)
{
    auto form = openForm();
    waitForRead(*form);
    ASSERT_TRUE(form->IdxOnCheck->isChecked());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTabWidget *pages = form->CalibPageControl;
    QTabBar *bar = pages->tabBar();
    const struct {
        const char *name;
        bool onTheTabBar;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool backwards; // starts on the last page shown
    } paths[] = {
        {"CtrlTab", false, Qt::Key_Tab, Qt::ControlModifier, false},
        {"CtrlShiftTab", false, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, true},
        {"RightOnTheTabs", true, Qt::Key_Right, Qt::NoModifier, false},
        {"LeftOnTheTabs", true, Qt::Key_Left, Qt::NoModifier, true},
    };
    // With indexing on two pages are shown, with it off only the first.
    for (bool indexing : {true, false}) {
        if (form->IdxOnCheck->isChecked() != indexing)
            form->IdxOnCheck->click();
        const QList<QWidget *> shown = indexing ? QList<QWidget *>{form->IndCabSheet, form->TOFSheet}
                                                : QList<QWidget *>{form->IndCabSheet};
        for (const auto &path : paths) {
            SCOPED_TRACE(std::string(path.name) + (indexing ? " indexing on" : " indexing off"));
            QWidget *start = path.backwards ? shown.last() : shown.first();
            pages->setCurrentWidget(start);
            QList<QWidget *> reached;
            for (int press = 0; press < 5; ++press) {
                // Arrow keys go to the tab bar and Ctrl+Tab to the current page, so each path
                // sends its key where it takes effect.
                QWidget *target = path.onTheTabBar ? static_cast<QWidget *>(bar) : pages->currentWidget();
                QTest::keyClick(target, path.key, path.modifiers);
                reached << pages->currentWidget();
                EXPECT_TRUE(shown.contains(pages->currentWidget()))
                    << "reached " << pages->currentWidget()->objectName().toStdString();
                EXPECT_TRUE(pages->isTabVisible(bar->currentIndex()));
                EXPECT_TRUE(pages->currentWidget()->isEnabled());
            }
            for (QWidget *page : shown)
                EXPECT_TRUE(reached.contains(page) || page == start) << page->objectName().toStdString();
            EXPECT_TRUE(bar->tabRect(pages->indexOf(form->TabSheet3)).isEmpty());
            if (!indexing) {
                EXPECT_TRUE(bar->tabRect(pages->indexOf(form->TOFSheet)).isEmpty());
            }
        }
    }
}

namespace {
// The index type read from the printer and the radio button Tab must land on; for -1 no item is
// chosen and Tab enters at the first.
struct IndexTypeCase {
    const char *name;
    const char *read;
    int focused; // the item Tab reaches
};
} // namespace

class IndexTypeFocusTest : public CalibrationFormTest, public ::testing::WithParamInterface<IndexTypeCase>
{ };

// Tab from IdxOnCheck enters each radio group at its chosen item, and moving by Tab or Shift+Tab
// changes no value.
TEST_P(IndexTypeFocusTest, TabEntersTheGroupAtTheChosenItem)
{
    const IndexTypeCase &c = GetParam();
    ASSERT_TRUE(m_fleet->setValue(0, setting(24), 2, QLatin1String(c.read)));
    ASSERT_TRUE(m_fleet->setValue(0, setting(23), 2, QStringLiteral("2")));
    ASSERT_TRUE(m_fleet->setValue(0, setting(33), 2, QStringLiteral("1")));
    auto form = openForm();
    ASSERT_TRUE(waitUntil([&] { return form->isFilled(); }));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    form->IdxOnCheck->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), form->IdxOnCheck);
    QTest::keyClick(form->IdxOnCheck, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->IndexTypeGroup->button(c.focused));
    // On to the next group's chosen item, and back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->IndexModeGroup->button(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->IndexTypeGroup->button(c.focused));
    // Moving through the dialog by Tab changes nothing.
    EXPECT_FALSE(form->btnApply->isEnabled());
    // The expected index is the read value, or -1 when that value is negative, as for "None".
    EXPECT_EQ(form->IndexTypeGroup->itemIndex(), QByteArray(c.read).toInt() < 0 ? -1 : QByteArray(c.read).toInt());

    // The operator's choice moves the stop with it.
    const int other = c.focused == 0 ? 1 : 0;
    form->IndexTypeGroup->button(other)->click();
    form->IdxOnCheck->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form->IdxOnCheck, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->IndexTypeGroup->button(other));
}

INSTANTIATE_TEST_SUITE_P(Chosen, IndexTypeFocusTest,
                         ::testing::Values(IndexTypeCase{"Bar", "0", 0}, IndexTypeCase{"Gap", "1", 1},
                                           IndexTypeCase{"None", "-1", 0}),
                         [](const ::testing::TestParamInfo<IndexTypeCase> &caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// Help opens the topic of the current page: first for the page shown at opening, then for
// TOFSheet.
TEST_F(CalibrationFormTest, HelpShowsTheActivePagesTopic)
{
    auto form = openForm();
    waitForRead(*form);
    form->btnHelp->click();
    form->CalibPageControl->setCurrentWidget(form->TOFSheet);
    form->btnHelp->click();
    EXPECT_EQ(m_help.shown, (QStringList{QStringLiteral("topic15.html"), QStringLiteral("topic8.html")}));
}

// --- the sample print ---------------------------------------------------------------

namespace {
// Named content for the sample file in the print test.
struct SampleCase {
    const char *name;
    QByteArray content;
};
} // namespace

class SamplePrintTest : public CalibrationFormTest, public ::testing::WithParamInterface<SampleCase>
{ };

// Button2 sends the sample file written by writeSample as one job to printer 0's LPD sink, and the
// sink must see the job closed.
TEST_P(SamplePrintTest, SendsTheJobByteForByteAndCloses)
{
    const QByteArray content = GetParam().content;
    writeSample(content);
    auto form = openForm();
    waitForRead(*form);
    LpdSink *sink = m_fleet->lpdSink(0);
    ASSERT_NE(sink, nullptr);
    form->Button2->click();
    ASSERT_TRUE(waitUntil([&] { return !sink->jobs().isEmpty() && sink->jobs().last().closed; }));
    ASSERT_EQ(sink->jobs().size(), 1);
    const LpdJob job = sink->jobs().first();
    // The stream begins with byte 2 and the queue name. A non-empty file adds byte 3, its size in
    // decimal and a file name, then the bytes unchanged and one zero byte; for TenBytes that is
    // "10 dfa001Bogus.txt\n", the ten bytes and a zero. An empty file adds nothing, so the job has
    // no file.
    QByteArray expected("\x02raw\n");
    if (!content.isEmpty())
        expected += '\x03' + QByteArray::number(content.size()) + " dfa001Bogus.txt\n" + content + QByteArray(1, '\0');
    EXPECT_EQ(job.received, expected);
    EXPECT_EQ(job.queue, QByteArray("raw"));
    EXPECT_EQ(job.files.size(), content.isEmpty() ? 0 : 1);
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
}

// AnyByteValues is built with an explicit length of 10, so its embedded zero bytes are kept.
INSTANTIATE_TEST_SUITE_P(Samples, SamplePrintTest,
                         ::testing::Values(SampleCase{"TenBytes", QByteArray("0123456789")},
                                           SampleCase{"AnyByteValues", QByteArray("\x00\x01\n\xff\x00tail\x03", 10)},
                                           SampleCase{"Empty", QByteArray()}),
                         [](const ::testing::TestParamInfo<SampleCase> &caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

// Without writeSample the file is missing; one Error prompt gives its full path, and nothing
// reaches the sink.
TEST_F(CalibrationFormTest, SamplePrintWithoutTheFileNamesItsPath)
{
    auto form = openForm();
    waitForRead(*form);
    form->Button2->click();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(m_prompter.lastText(), appDir() + QStringLiteral("toftest.txt not found"));
    QTest::qWait(50);
    EXPECT_TRUE(m_fleet->lpdSink(0)->jobs().isEmpty());
}

TEST_F(CalibrationFormTest, SamplePrintToAClosedPortShowsTheConnectionError)
{
    writeSample("0123456789");
    // A port that surely has no listener: bind one, note it, close it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.1.1")), 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    // The sample print takes its port from this setting, so the job goes to the closed port and
    // the connection error is shown.
    m_settings.setValue(QStringLiteral("Network"), QStringLiteral("LpdPort"), closed);

    auto form = openForm();
    waitForRead(*form);
    form->Button2->click();
    ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }));
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("Error <10061> [10061] Connection refused."));
    EXPECT_TRUE(m_fleet->lpdSink(0)->jobs().isEmpty());
}
