/*
 * Tests the memory allocation dialog against the simulated printer of DialogFixture. Opening the
 * form sends one read of five setting objects, and its answer fills four range-checked spin edits
 * and a read-only image buffer edit, whatever order the objects arrive in. Each edit is clamped
 * into its range when focus leaves it; the overflow edit takes its maximum from the text buffer
 * when it is entered. OK checks the shown values and then sends one write of the four sizes plus
 * RestartOID, closing without waiting for the answer, and it stays off until every read object has
 * arrived. Several tests silence the printer and call MemorySnmpGetResponse directly with
 * hand-built answers.
 */
#include "frmMemory.h"

#include "DialogFixture.h"
#include "SpinEdit.h"

#include "MemoryExchange.h"
#include "PrinterDialogSnmp.h"
#include "SnmpManager.h"
#include "SnmpObjects.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// OID of the numbered setting object; the tests refer to objects 7, 28, 25, 38 and 26 by these
// numbers.
QString memory(int number)
{
    return SnmpObjects::settingOid(number);
}

const QString RestartOID = QStringLiteral("1.3.6.1.4.1.5927.2.2.1.0");

class MemoryFormTest : public DialogFixture
{
protected:
    // Each form gets a new PrinterDialogSnmp built on the current printer record, the community
    // names table and the fleet's port; it is kept in m_snmp so tests can change its no-answer
    // interval.
    std::unique_ptr<TMemoryForm> openForm()
    {
        m_snmp = std::make_unique<PrinterDialogSnmp>(*m_dmod->PrinterInfo, *m_dmod->CmtyNamesTable, m_fleet->port());
        return std::make_unique<TMemoryForm>(*m_dmod, *m_snmp);
    }

    // Stores each value as type 2 on printer 0, where the next read finds it; a failed ASSERT here
    // returns only from this helper, not from the test.
    void setValues(const QList<QPair<int, int>> &values)
    {
        for (const auto &[number, value] : values)
            ASSERT_TRUE(m_fleet->setValue(0, memory(number), 2, QString::number(value))) << number;
    }

    // Sends the focus event straight to the edit, so its enter and leave handling runs without
    // showing the dialog or moving real focus.
    static void focus(SpinEdit *edit, QEvent::Type type)
    {
        QFocusEvent event(type, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &event);
    }

    std::unique_ptr<PrinterDialogSnmp> m_snmp;
};

} // namespace

TEST_F(MemoryFormTest, CreationReadsTheFiveObjectsAndFillsTheEdits)
{
    // A distinct value per object lets each edit be matched to the object it came from.
    setValues({{7, 100}, {28, 8192}, {25, 2048}, {38, 6000}, {26, 131072}});
    auto form = openForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Memory Allocation - 127.0.1.1 (Press 1)"));
    // The read is answered asynchronously; text in the image buffer edit shows the answer has been
    // applied.
    ASSERT_TRUE(waitUntil([&] { return !form->ImageBufferEdit->text().isEmpty(); }));
    // Exactly one request, with community public, listing the five objects in the order 7, 28, 25,
    // 38, 26.
    const QList<RequestRecord> requests = m_fleet->requests(0);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].pdu, 0xA0);
    EXPECT_EQ(requests[0].community, QStringLiteral("public"));
    EXPECT_EQ(requests[0].oids(), (QStringList{memory(7), memory(28), memory(25), memory(38), memory(26)}));

    // Object Space is given in kilobytes; the other sizes are in bytes.
    const struct {
        SpinEdit *edit;
        const char *value;
        const char *hint;
    } edits[] = {
        {form->ObjSpaceEdit, "100", "Unit of Measure: Kilobytes"},
        {form->TxtBufferEdit, "8192", "Unit of Measure: Bytes"},
        {form->TxtBufferOvfEdit, "2048", "Unit of Measure: Bytes"},
        {form->EthTxtBufferEdit, "6000", "Unit of Measure: Bytes"},
    };
    for (const auto &e : edits) {
        EXPECT_EQ(e.edit->valueText(), QLatin1String(e.value)) << e.edit->objectName().toStdString();
        EXPECT_EQ(e.edit->toolTip(), QLatin1String(e.hint)) << e.edit->objectName().toStdString();
    }
    EXPECT_EQ(form->ImageBufferEdit->text(), QStringLiteral("131072"));
    EXPECT_EQ(form->ImageBufferEdit->toolTip(), QStringLiteral("Unit of Measure: Bytes"));
    // The image buffer is only shown; the OK test shows its value is not written.
    EXPECT_TRUE(form->ImageBufferEdit->isReadOnly());
    EXPECT_EQ(form->btnOk->toolTip(), QStringLiteral("Save To Printer"));
}

TEST_F(MemoryFormTest, AnswerObjectsFillTheSameEditsInAnyOrder)
{
    // Silenced so the simulated read is never answered and the answers built below are the only
    // ones the form sees.
    m_fleet->printer(0)->silent = true;
    auto form = openForm();
    using Bind = QPair<QString, QString>;
    const QList<Bind> forward = {
        {memory(7), "1"}, {memory(28), "5000"}, {memory(25), "300"}, {memory(38), "4100"}, {memory(26), "9"}};
    QList<Bind> reversed(forward.rbegin(), forward.rend());
    // mixed also carries an object the form does not read; it must be ignored without disturbing
    // the other fields.
    QList<Bind> mixed = {forward[2], {QStringLiteral("1.3.6.1.4.1.5927.2.3.1.27.0"), "77"},
                         forward[4], forward[0],
                         forward[3], forward[1]};
    for (const QList<Bind> &answer : {forward, reversed, mixed}) {
        // Two fields are reset each round so a value left by the previous round cannot pass the
        // checks.
        form->ObjSpaceEdit->setValue(0);
        form->ImageBufferEdit->clear();
        SnmpAnswer read;
        // The request id marks this as the answer to the form's read; objects are numbered from 1.
        read.requestId = int(DialogRequestKind::Read);
        read.objects.setCount(int(answer.size()));
        for (int i = 0; i < answer.size(); ++i) {
            read.objects.setOid(i + 1, answer[i].first);
            read.objects.setType(i + 1, 2);
            read.objects.setValue(i + 1, answer[i].second);
        }
        form->MemorySnmpGetResponse(read);
        EXPECT_EQ(form->ObjSpaceEdit->value(), 1);
        EXPECT_EQ(form->TxtBufferEdit->value(), 5000);
        EXPECT_EQ(form->TxtBufferOvfEdit->value(), 300);
        EXPECT_EQ(form->EthTxtBufferEdit->value(), 4100);
        EXPECT_EQ(form->ImageBufferEdit->text(), QStringLiteral("9"));
    }
    // Neither the answer order nor the extra object may raise a message.
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(MemoryFormTest, EnteringTheOverflowEditCapsItBelowTheTextBuffer)
{
    // The overflow of 8000 lies above the text buffer of 8192 minus 1024.
    setValues({{28, 8192}, {25, 8000}});
    auto form = openForm();
    ASSERT_TRUE(waitUntil([&] { return form->TxtBufferEdit->value() == 8192; }));
    EXPECT_EQ(form->TxtBufferOvfEdit->value(), 8000) << "the range is checked on leaving, not on reading";

    // Entering the edit sets its range from the text buffer, maximum 8192 - 1024 = 7168 and
    // minimum 256, but leaves the value at 8000; only leaving clamps it to 7168.
    focus(form->TxtBufferOvfEdit, QEvent::FocusIn);
    EXPECT_EQ(form->TxtBufferOvfEdit->maxValue(), 7168);
    EXPECT_EQ(form->TxtBufferOvfEdit->minValue(), 256);
    EXPECT_EQ(form->TxtBufferOvfEdit->value(), 8000);
    focus(form->TxtBufferOvfEdit, QEvent::FocusOut);
    EXPECT_EQ(form->TxtBufferOvfEdit->value(), 7168);

    // A text buffer changed afterwards leaves the overflow as it was left...
    form->TxtBufferEdit->setValue(4096);
    EXPECT_EQ(form->TxtBufferOvfEdit->value(), 7168);
    EXPECT_EQ(form->TxtBufferOvfEdit->maxValue(), 7168);
    // ...until the overflow edit is entered and left again.
    focus(form->TxtBufferOvfEdit, QEvent::FocusIn);
    focus(form->TxtBufferOvfEdit, QEvent::FocusOut);
    // The maximum is now 4096 - 1024 = 3072, and 7168 is clamped down to it.
    EXPECT_EQ(form->TxtBufferOvfEdit->value(), 3072);

    // Every edit is brought into its range when left.
    const struct {
        SpinEdit *edit;
        int typed;
        int left;
    } cases[] = {{form->ObjSpaceEdit, 500, 128},
                 {form->ObjSpaceEdit, -3, 0},
                 {form->TxtBufferEdit, 70000, 65535},
                 {form->EthTxtBufferEdit, 100, 4096},
                 {form->TxtBufferOvfEdit, 10, 256}};
    // The expected values show the ranges: Object Space 0 to 128, Text Buffer up to 65535,
    // Ethernet Text Buffer from 4096 and overflow from 256, its maximum still 3072 from the last
    // entry.
    for (const auto &c : cases) {
        c.edit->setValue(c.typed);
        focus(c.edit, QEvent::FocusOut);
        EXPECT_EQ(c.edit->value(), c.left) << c.edit->objectName().toStdString() << " " << c.typed;
    }
}

TEST_F(MemoryFormTest, OkWritesTheFourSizesAndTheRestartAndClosesAtOnce)
{
    // Runs once with the printer accepting the write and once refusing it; the dialog must behave
    // the same both times.
    for (bool refuse : {false, true}) {
        // The read must succeed in both rounds, so refusal is switched on only after the form has
        // filled.
        m_fleet->printer(0)->refuse = false;
        setValues({{7, 64}, {28, 8192}, {25, 1024}, {38, 8192}, {26, 262144}});
        auto form = openForm();
        ASSERT_TRUE(waitUntil([&] { return !form->ImageBufferEdit->text().isEmpty(); }));
        m_fleet->printer(0)->refuse = refuse;
        // Records are cleared so the write is the only request counted.
        m_fleet->clearRecords();
        form->TxtBufferEdit->setValue(16384);
        // The dialog is accepted on the click itself, before any answer to the write could arrive.
        form->btnOk->click();
        EXPECT_EQ(form->result(), int(QDialog::Accepted)) << refuse;
        ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 1; }));
        const RequestRecord write = m_fleet->requests(0)[0];
        EXPECT_EQ(write.pdu, 0xA3);
        EXPECT_EQ(write.community, QStringLiteral("private"));
        // One write with community private: the four sizes in read order, the changed text buffer
        // 16384 among them, then RestartOID with 1; the image buffer's 262144 is not sent, and
        // every value has type 2.
        EXPECT_EQ(write.oids(), (QStringList{memory(7), memory(28), memory(25), memory(38), RestartOID}));
        EXPECT_EQ(write.values(), (QStringList{"64", "16384", "1024", "8192", "1"}));
        for (const SnmpTextObject &bind : write.varBinds)
            EXPECT_EQ(bind.type, 2);
        // The printer's answer, an error or not, is not waited for nor shown.
        QTest::qWait(100);
        // The 100 ms wait gives any answer time to return; the simulated printer is expected to
        // count one restart even when it refuses the write.
        EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
        EXPECT_EQ(m_fleet->printer(0)->restartCount(), 1) << refuse;
    }
}

TEST_F(MemoryFormTest, ErrorAnswerToTheReadIsShownAndCancelSendsNothing)
{
    // A refusing printer answers the read with an error, which the form shows as a plain message,
    // leaving Object Space at 0 and the image buffer empty.
    m_fleet->printer(0)->refuse = true;
    auto form = openForm();
    ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }));
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Plain);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("ErrorIndex: 0 - ErrorStatus 5"));
    EXPECT_EQ(form->ObjSpaceEdit->valueText(), QStringLiteral("0"));
    EXPECT_TRUE(form->ImageBufferEdit->text().isEmpty());
    form->btnCancel->click();
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
    QTest::qWait(50);
    // The only request is the read: cancelling writes nothing.
    EXPECT_EQ(m_fleet->requests(0).size(), 1);
}

TEST_F(MemoryFormTest, HelpShowsTheDialogsTopic)
{
    auto form = openForm();
    form->btnHelp->click();
    // The fixture's help records the page asked for; this dialog's topic is topic17.html.
    EXPECT_EQ(m_help.shown, QStringList{QStringLiteral("topic17.html")});
}

TEST_F(MemoryFormTest, WithoutAnAnswerOkStaysOffAndTheDialogNamesTheSilentPrinter)
{
    // An address where nothing listens, and a printer that hears but never answers.
    for (bool nothingThere : {true, false}) {
        SCOPED_TRACE(nothingThere ? "nothing there" : "silent printer");
        QString address = m_fleet->address(0);
        if (nothingThere) {
            // The current record becomes a printer whose address has nothing listening.
            selectSilentPrinter();
            address = silentAddress();
        } else {
            m_fleet->printer(0)->silent = true;
            // Printer 0 hears the read but never answers; locate makes it the current record.
            ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("IPAddr"), address));
        }
        auto form = openForm();
        // Shortened after opening so the no-answer status appears well within the wait.
        m_snmp->setNoAnswerInterval(200);
        EXPECT_FALSE(form->btnOk->isEnabled());
        // OK is off from the start, and the status stays empty until the interval runs out.
        EXPECT_TRUE(form->StatusLabel->text().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return !form->StatusLabel->text().isEmpty(); }));
        EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("No answer from ") + address);
        EXPECT_FALSE(form->btnOk->isEnabled());
        form->btnOk->click();
        // A click on a disabled button does nothing, so btnOkClick is also called directly to show
        // the handler itself neither accepts, prompts nor writes.
        form->btnOkClick();
        EXPECT_NE(form->result(), int(QDialog::Accepted));
        QTest::qWait(50);
        EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
        if (!nothingThere) {
            // The silent printer received the read and nothing after it.
            ASSERT_EQ(m_fleet->requests(0).size(), 1) << "no write after the read";
            EXPECT_EQ(m_fleet->requests(0)[0].pdu, 0xA0);
        }
    }
}

TEST_F(MemoryFormTest, ALateAnswerIsStillShownAndEnablesOk)
{
    setValues({{7, 12}, {28, 8192}, {25, 1024}, {38, 8192}, {26, 4}});
    // The answer comes after 700 ms, long after the 150 ms no-answer interval, so the status first
    // reports no answer; the late answer then fills the form, clears the status and enables OK.
    m_fleet->printer(0)->slowMs = 700;
    auto form = openForm();
    m_snmp->setNoAnswerInterval(150);
    ASSERT_TRUE(waitUntil([&] { return !form->StatusLabel->text().isEmpty(); }));
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("No answer from 127.0.1.1"));
    EXPECT_FALSE(form->btnOk->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return form->isFilled(); }, 5000));
    EXPECT_EQ(form->ObjSpaceEdit->valueText(), QStringLiteral("12"));
    EXPECT_TRUE(form->StatusLabel->text().isEmpty());
    EXPECT_TRUE(form->btnOk->isEnabled());
}

TEST_F(MemoryFormTest, OkWaitsUntilEveryObjectOfTheReadHasFilledItsField)
{
    const QList<QPair<int, QString>> whole = {{7, "64"}, {28, "8192"}, {25, "1024"}, {38, "8192"}, {26, "4"}};
    // Returns the whole answer minus the objects whose numbers are listed.
    const auto without = [&whole](const QList<int> &left) {
        QList<QPair<int, QString>> objects;
        for (const auto &object : whole) {
            if (!left.contains(object.first))
                objects << object;
        }
        return objects;
    };
    const struct {
        const char *name;
        QList<QPair<int, QString>> objects;
        const char *status;
    } cases[] = {
        {"NoObjectSpace", without({7}), "No answer from 127.0.1.1 for Object Space"},
        {"NoImageBuffer", without({26}), "No answer from 127.0.1.1 for Image Buffer"},
        {"NoTextBuffers", without({28, 38}), "No answer from 127.0.1.1 for Text Buffer, Ethernet Text Buffer"},
    };
    // The status names every missing field; without 28 and 38, for example, it ends with Text
    // Buffer, Ethernet Text Buffer.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The printer hears the read; the answer is the one of the case.
        m_fleet->printer(0)->silent = true;
        auto form = openForm();
        // The read must have gone out before the hand-built answer is delivered.
        ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 1; }));
        const auto answer = [&form](const QList<QPair<int, QString>> &objects) {
            SnmpAnswer read;
            read.requestId = int(DialogRequestKind::Read);
            read.objects.setCount(int(objects.size()));
            for (int i = 0; i < objects.size(); ++i) {
                read.objects.setOid(i + 1, memory(objects[i].first));
                read.objects.setType(i + 1, 2);
                read.objects.setValue(i + 1, objects[i].second);
            }
            form->MemorySnmpGetResponse(read);
        };
        answer(c.objects);
        EXPECT_FALSE(form->isFilled());
        EXPECT_FALSE(form->btnOk->isEnabled());
        EXPECT_EQ(form->StatusLabel->text(), QLatin1String(c.status));
        form->btnOk->click();
        // Neither the click nor a direct btnOkClick may write while a field is missing.
        form->btnOkClick();
        EXPECT_NE(form->result(), int(QDialog::Accepted));
        QTest::qWait(50);
        EXPECT_EQ(m_fleet->requests(0).size(), 1) << "nothing written";

        // A whole answer fills every field: now OK writes what it shows.
        answer(whole);
        EXPECT_TRUE(form->isFilled());
        EXPECT_TRUE(form->StatusLabel->text().isEmpty());
        ASSERT_TRUE(form->btnOk->isEnabled());
        form->btnOk->click();
        EXPECT_EQ(form->result(), int(QDialog::Accepted));
        ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 2; }));
        // The second request is the write: the four sizes as answered, then RestartOID's 1.
        EXPECT_EQ(m_fleet->requests(0)[1].values(), (QStringList{"64", "8192", "1024", "8192", "1"}));
        EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
        // Cleared so the next case's form counts its own read as request 1.
        m_fleet->clearRecords();
    }
}

TEST_F(MemoryFormTest, ASizeOutsideItsFieldsRangeIsRefusedAndNamed)
{
    const struct {
        int number;
        int type;
        const char *value;
        const char *text;
        int fixed;
    } cases[] = {
        {7, 2, "500", "Object Space: \"500\" is not a number from 0 to 128.", 64},
        {28, 2, "1", "Text Buffer: \"1\" is not a number from 4096 to 65535.", 8192},
        {25, 2, "100", "Text Buffer Overflow: \"100\" is not a number from 256 to 65535.", 1024},
        {38, 2, "70000", "Ethernet Text Buffer: \"70000\" is not a number from 4096 to 65535.", 4096},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // All five objects get valid values first, then the case's object is overwritten with the
        // out-of-range one.
        setValues({{7, 64}, {28, 8192}, {25, 1024}, {38, 8192}, {26, 100}});
        ASSERT_TRUE(m_fleet->setValue(0, memory(c.number), c.type, QLatin1String(c.value)));
        m_prompter.clear();
        auto form = openForm();
        ASSERT_TRUE(waitUntil([&] { return form->isFilled(); }));
        SpinEdit *edit = form->findChild<SpinEdit *>(c.number == 7    ? QStringLiteral("ObjSpaceEdit")
                                                     : c.number == 28 ? QStringLiteral("TxtBufferEdit")
                                                     : c.number == 25 ? QStringLiteral("TxtBufferOvfEdit")
                                                                      : QStringLiteral("EthTxtBufferEdit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QLatin1String(c.value)) << "shown as the printer gave it";
        // Cleared so the check after the click sees no request at all.
        m_fleet->clearRecords();
        ASSERT_TRUE(form->btnOk->isEnabled());
        form->btnOk->click();
        ASSERT_EQ(m_prompter.shown().size(), 1);
        EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Error);
        // The error names the field, the value as text and the field's range, and adds that
        // nothing was sent.
        EXPECT_EQ(m_prompter.lastText(),
                  QLatin1String(c.text) + QStringLiteral("\n\nNothing was sent to the printer."));
        EXPECT_NE(form->result(), int(QDialog::Accepted));
        QTest::qWait(50);
        EXPECT_TRUE(m_fleet->requests(0).isEmpty());

        // Once the operator puts a value in range, OK writes.
        edit->setValue(c.fixed);
        form->btnOk->click();
        EXPECT_EQ(form->result(), int(QDialog::Accepted));
        // With the value in range, the write goes out as the only request.
        ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 1; }));
        EXPECT_EQ(m_fleet->requests(0)[0].pdu, 0xA3);
    }
}

TEST_F(MemoryFormTest, TheCaptionFitsTheTitleBar)
{
    m_fleet->printer(0)->silent = true;
    // The width check must hold for a short and a long printer name alike.
    for (const char *name : {"Press 1", "Packing Line 4 Left Hand Label Printer"}) {
        SCOPED_TRACE(name);
        // The name is changed in the database and the table requeried; locate then puts the
        // current record back on printer 0 before the form opens.
        m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = ? WHERE PrinterID = ?"),
                     {QLatin1String(name), m_fleet->printer(0)->identity().serial});
        m_dmod->PrinterInfo->requery();
        ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("IPAddr"), m_fleet->address(0)));
        auto form = openForm();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Memory Allocation - 127.0.1.1 (%1)").arg(QLatin1String(name)));
        // The title bar's icon and buttons take about 100 pixels beside the text.
        EXPECT_GE(form->width(), form->fontMetrics().horizontalAdvance(form->windowTitle()) + 100);
    }
}

TEST_F(MemoryFormTest, AnAnsweredTextThatIsNoNumberIsShownAsItCameAndRefused)
{
    // Silenced so the answer built below, with type 4 instead of 2 and two texts that are not
    // numbers, is the only one the form gets.
    m_fleet->printer(0)->silent = true;
    auto form = openForm();
    ASSERT_TRUE(waitUntil([&] { return m_fleet->requests(0).size() == 1; }));
    const QStringList oids = {memory(7), memory(28), memory(25), memory(38), memory(26)};
    const QStringList values = {"12", "lots", "1024", "8192", "big"};
    SnmpAnswer read;
    read.requestId = int(DialogRequestKind::Read);
    read.objects.setCount(int(oids.size()));
    for (int i = 0; i < oids.size(); ++i) {
        read.objects.setOid(i + 1, oids[i]);
        read.objects.setType(i + 1, 4);
        read.objects.setValue(i + 1, values[i]);
    }
    form->MemorySnmpGetResponse(read);
    // Every value is in its edit, the one that is no number included.
    EXPECT_EQ(form->ObjSpaceEdit->text(), QStringLiteral("12"));
    EXPECT_EQ(form->TxtBufferEdit->text(), QStringLiteral("lots"));
    EXPECT_EQ(form->TxtBufferOvfEdit->text(), QStringLiteral("1024"));
    EXPECT_EQ(form->EthTxtBufferEdit->text(), QStringLiteral("8192"));
    EXPECT_EQ(form->ImageBufferEdit->text(), QStringLiteral("big"));
    // Reading does not check the values, so no message appears yet.
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    ASSERT_TRUE(form->btnOk->isEnabled());
    m_fleet->clearRecords();
    form->btnOk->click();
    // OK refuses with one message naming only Text Buffer; the image buffer's big is not named,
    // since that value is not among those written.
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("Text Buffer: \"lots\" is not a number from 4096 to "
                                                             "65535.\n\nNothing was sent to the printer.")});
    EXPECT_NE(form->result(), int(QDialog::Accepted));
    QTest::qWait(50);
    // The refusal sends nothing to the printer.
    EXPECT_TRUE(m_fleet->requests(0).isEmpty());
}
