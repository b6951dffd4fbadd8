/*
 * Exercises the setup dialog TSetupForm against a simulated printer fleet. Each test primes
 * printer values or database rows, opens the dialog for one printer, edits controls, presses OK,
 * Cancel or Help, and then checks the recorded get and set requests, the message boxes, the
 * ChangedTags list and the database. The enum keys serve three purposes: they are catalogue row
 * ids in tblOID, oidOf turns them into object ids, and they are the same numbers the dialog's
 * controls return from TSetupForm::tag. A typical test follows the order open, edit, OK,
 * onlyWrite, waitForWriteAnswer, close. The fleet's recorded requests are cleared between cases,
 * so each case's counts cover only its own traffic.
 */
#include "SetupFixture.h"

#include "HelpRecorder.h"
#include "RadioGroup.h"
#include "SnmpConversation.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

using setup::GetTag;
using setup::SetTag;
using setup::SetupFixture;

namespace {

// Catalogue keys of the dialog's controls.
enum Key {
    // Each value is an OIDID row of tblOID. setPrinterValue looks up its object type by this
    // number, and the conversion test finds a control by comparing TSetupForm::tag with it.
    Contact = 2,
    Name = 3,
    Location = 4,
    InchCount = 6,
    AutoCut = 14,
    Darkness = 17,
    NoMedia = 18,
    Pitch = 19,
    Mode = 20,
    Speed = 21,
    Width = 24,
    ReadCmty = 45,
    WriteCmty = 46,
    TrapCmty = 47,
    TrapAddr = 48,
    PrinterTraps = 50,
    IpAddress = 51,
    Subnet = 52,
    Gateway = 53,
    Lpd = 54,
    Bootp = 55,
    Rtel = 56,
    RtelPort = 57,
};

// Adds three helpers on top of SetupFixture, which supplies the fleet, database, prompter and
// dialog members used throughout.
class SetupFormTest : public SetupFixture
{
protected:
    // Stores a value in a simulated printer as its catalogue row types it.
    void setPrinterValue(int index, int oidId, const QString &text)
    {
        // The fleet stores each value under the catalogue's ObjectType for that row, so the dialog
        // later reads it back with the type its catalogue gives.
        const int type = column(QStringLiteral("SELECT ObjectType FROM tblOID WHERE OIDID = ?"), {oidId}).toInt();
        // A fatal assertion here leaves only this helper, not the calling test. Streaming oidId
        // names the key that failed.
        ASSERT_TRUE(m_fleet->setValue(index, oidOf(oidId), type, text)) << oidId;
    }

    // The one set request printer `index` received after the read.
    RequestRecord onlyWrite(int index)
    {
        // The set can arrive after OK returns, so the helper first waits until one is recorded. It
        // uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return !requests(index, SetTag).isEmpty(); }));
        const QList<RequestRecord> sets = requests(index, SetTag);
        EXPECT_EQ(sets.size(), 1);
        // On a timeout, the default record is returned instead of calling first() on an empty
        // list, so the caller's size checks fail cleanly.
        return sets.isEmpty() ? RequestRecord() : sets.first();
    }

    // Turns true once the dialog leaves its writing state, whether an answer ended the write or
    // the write wait ran out. Turns false if neither happens within waitUntil's limit.
    bool waitForWriteAnswer()
    {
        return waitUntil([this] { return !m_form->isWriting(); });
    }
};

} // namespace

// Printer 0 is primed with a distinct value for each control, so every shown text can be matched
// to its answer.
TEST_F(SetupFormTest, OpeningReadsTheModelAndEveryControlFromThePrinter)
{
    const QList<QPair<int, const char *>> values = {
        {Name, "Dock Printer"},
        {Location, "Bay 9"},
        {Contact, "Ops Desk"},
        {Subnet, "255.255.0.0"},
        {Gateway, "127.0.0.254"},
        {Lpd, "0"},
        {Bootp, "1"},
        {Rtel, "0"},
        {RtelPort, "6101"},
        {PrinterTraps, "0"},
        {TrapAddr, "127.0.0.9"},
        {InchCount, "777"},
        {Pitch, "1"},
        {Speed, "3"},
        {Mode, "2"},
        {NoMedia, "7"},
        {Darkness, "55"},
        {AutoCut, "1"},
        {Width, "640"},
    };
    for (const auto &[key, text] : values)
        setPrinterValue(0, key, QString::fromLatin1(text));
    // The checks below rely on the read answer already being applied when openDialog returns.
    openDialog(0);
    TSetupForm &f = *m_form;

    EXPECT_EQ(f.windowTitle(), QStringLiteral("Setup - %1 (Stored 1)").arg(m_fleet->address(0)));
    EXPECT_EQ(f.NameEdit->text(), QStringLiteral("Dock Printer"));
    EXPECT_EQ(f.LocationEdit->text(), QStringLiteral("Bay 9"));
    EXPECT_EQ(f.ContactEdit->text(), QStringLiteral("Ops Desk"));
    EXPECT_EQ(f.TypeEdit->text(), QStringLiteral("TX200"));
    EXPECT_EQ(f.FirmwareEdit->text(), QStringLiteral("1.07"));
    EXPECT_EQ(f.SNEdit->text(), QStringLiteral("S0000001"));
    // IpAddress is not primed, so the IP edit shows the fleet's own address for printer 0.
    EXPECT_EQ(f.IPEdit->text(), m_fleet->address(0));
    EXPECT_EQ(f.SubnetEdit->text(), QStringLiteral("255.255.0.0"));
    EXPECT_EQ(f.GatewayEdit->text(), QStringLiteral("127.0.0.254"));
    EXPECT_FALSE(f.LPDCheck->isChecked());
    EXPECT_TRUE(f.BootpCheck->isChecked());
    EXPECT_FALSE(f.RtelCheck->isChecked());
    EXPECT_EQ(f.RtelPortEdit->text(), QStringLiteral("6101"));
    EXPECT_FALSE(f.PrinterTrapsCheck->isChecked());
    EXPECT_EQ(f.TrapAddrEdit->text(), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(f.InchCountLabel->text(), QStringLiteral("Current Inch Count is 777"));
    // Item indexes relate to the answered numbers differently per control. Pitch "1" is index 1,
    // while speed "3" becomes index 2 and mode "2" becomes index 1, one less than the value.
    EXPECT_EQ(f.PitchGroup->itemIndex(), 1);
    EXPECT_EQ(f.SpeedGroup->itemIndex(), 2);
    EXPECT_EQ(f.ModeGroup->itemIndex(), 1);
    EXPECT_EQ(f.NoMediaSpinEdit->value(), 7);
    EXPECT_EQ(f.DarkSpinEdit->value(), 55);
    EXPECT_TRUE(f.AutoCutCheck->isChecked());
    EXPECT_EQ(f.WidthSpinEdit->value(), 640);
    // The printer's community names are never shown.
    for (QLineEdit *edit : {f.TrapCmtyEdit, f.RCmtyEdit, f.WCmtyEdit})
        EXPECT_TRUE(edit->text().isEmpty());
    // Filling the controls is no change.
    EXPECT_TRUE(f.ChangedTags.isEmpty());
    EXPECT_FALSE(f.RestartNeeded);
    EXPECT_FALSE(m_printerChanged);

    // Two get requests with the read community: the model objects, then every
    // tagged control's object in the order the controls were created.
    const QList<RequestRecord> gets = requests(0, GetTag);
    ASSERT_EQ(gets.size(), 2);
    EXPECT_EQ(gets.at(0).oids(),
              QStringList({QStringLiteral("1.3.6.1.4.1.5927.2.3.1.35.0"), QStringLiteral("1.3.6.1.4.1.5927.2.3.1.37.0"),
                           QStringLiteral("1.3.6.1.4.1.5927.2.3.1.36.0"), QStringLiteral("1.3.6.1.2.1.1.1.0")}));
    QStringList expected;
    // The keys are listed in control creation order, not enum order. Name 3 comes before contact
    // 2, and the read community 45 is asked after the trap settings 46 to 50.
    for (int key : {3, 4, 2, 51, 52, 54, 55, 56, 57, 53, 46, 47, 48, 50, 45, 6, 19, 21, 18, 17, 14, 20, 24})
        expected << oidOf(key);
    EXPECT_EQ(gets.at(1).oids(), expected);
    for (const RequestRecord &get : gets)
        EXPECT_EQ(get.community, QStringLiteral("public"));
    EXPECT_TRUE(f.ReadOids.isEmpty());
    // A normal open raises no message box.
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// Every printer gets the same pitch, mode and cutter values, so only the model each one reports
// decides the labels, visibility and enabled state.
TEST_F(SetupFormTest, TheModelAnswerShapesThePrinterPage)
{
    // The simulated fleet varies its models by printer index.
    struct Case {
        int printer;
        QStringList pitch;
        bool cutter;
        bool modes;
    };
    const QStringList dpi200 = {QStringLiteral("100 DPI"), QStringLiteral("200 DPI")};
    const QStringList dpi300 = {QStringLiteral("150 DPI"), QStringLiteral("300 DPI")};
    // Printer 0 has 200 DPI labels, a cutter and modes. Printer 1 has 300 DPI and no cutter,
    // printer 2 has 300 DPI and no modes, and printer 3 has 200 DPI and no cutter.
    const Case cases[] = {
        {0, dpi200, true, true},
        {1, dpi300, false, true},
        {2, dpi300, true, false},
        {3, dpi200, false, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.printer);
        setPrinterValue(test.printer, Pitch, QStringLiteral("0"));
        setPrinterValue(test.printer, Mode, QStringLiteral("3"));
        setPrinterValue(test.printer, AutoCut, QStringLiteral("1"));
        openDialog(test.printer);
        EXPECT_EQ(m_form->PitchGroup->items(), test.pitch);
        EXPECT_EQ(m_form->PitchGroup->itemIndex(), 0);
        EXPECT_EQ(!m_form->AutoCutCheck->isHidden(), test.cutter);
        // A hidden or disabled control still shows what the printer holds.
        EXPECT_TRUE(m_form->AutoCutCheck->isChecked());
        EXPECT_EQ(m_form->ModeGroup->isEnabled(), test.modes);
        // Mode "3" still shows as index 2 on a group the model disables.
        EXPECT_EQ(m_form->ModeGroup->itemIndex(), 2);
        // The pitch writes its item index whatever the labels say.
        m_form->PitchGroup->button(1)->click();
        m_form->btnOK->click();
        // Only the pitch was changed, so the single set carries one binding, the index of button
        // 1.
        const RequestRecord write = onlyWrite(test.printer);
        ASSERT_EQ(write.varBinds.size(), 1);
        EXPECT_EQ(write.varBinds.first().oid, oidOf(Pitch));
        EXPECT_EQ(write.varBinds.first().value, QStringLiteral("1"));
        // Waiting for the answer before closing keeps this write's answer out of the next
        // printer's round.
        ASSERT_TRUE(waitForWriteAnswer());
        closeDialog();
    }
}

// Each case feeds one read answer for a single control and checks how its text is shown. It then
// moves the control away and back and checks what OK writes.
TEST_F(SetupFormTest, AnswersAreConvertedForTheirControlsAndWrittenBack)
{
    struct Case {
        int key;
        const char *answered;
        int shown; // spin value or item index
        int other; // a different value to choose and choose back from
        const char *written; // what the write sends after choosing back
    };
    // Darkness "4294967096" is 2^32 minus 200 and shows as -200, the same as a plain "-200", while
    // Width shows that text as 2147483647 and writes it back. Mode and speed write index plus one.
    // Mode "0" selects no item (-1), and after clicking item 1 it writes "2". Speed "7" shows
    // index 2 and so writes "3".
    const Case cases[] = {
        {Darkness, "4294967096", -200, -199, "-200"},
        {Darkness, "900", 813, 812, "813"},
        {Darkness, "-200", -200, 0, "-200"},
        {Mode, "1", 0, 1, "1"},
        {Mode, "3", 2, 0, "3"},
        {Mode, "0", -1, 1, "2"},
        {Speed, "1", 0, 2, "1"},
        {Speed, "7", 2, 0, "3"},
        {Pitch, "0", 0, 1, "0"},
        {NoMedia, "30", 12, 3, "12"},
        {Width, "4294967096", 2147483647, 1, "2147483647"},
    };
    // One dialog serves every case. The records are cleared at the start of each case, so
    // onlyWrite sees only that case's set.
    openDialog(0);
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.answered) + " for key " + std::to_string(test.key));
        m_fleet->clearRecords();
        // answer() injects a read answer as if the printer had sent it. Filling a control from it
        // must leave the change list empty.
        answer(DialogRequestKind::Read, {{oidOf(test.key), QString::fromLatin1(test.answered)}});
        ASSERT_TRUE(m_form->ChangedTags.isEmpty());
        QWidget *control = nullptr;
        // The control is found by its tag, which equals the catalogue key. If two controls shared
        // a key, the last match would win.
        for (QWidget *c : m_form->taggedControls()) {
            if (TSetupForm::tag(c) == test.key)
                control = c;
        }
        ASSERT_NE(control, nullptr);
        if (auto *spin = qobject_cast<QSpinBox *>(control)) {
            EXPECT_EQ(spin->value(), test.shown);
            // QSpinBox::setValue with the current value emits no change, so a different value is
            // set first and the shown value is set back after it.
            spin->setValue(test.other);
            spin->setValue(test.shown);
        } else {
            auto *group = qobject_cast<RadioGroup *>(control);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->itemIndex(), test.shown);
            group->button(test.other)->click();
            // With no item selected there is nothing to click back to, so the other button is
            // clicked again. A checked radio button stays checked when clicked.
            if (test.shown >= 0)
                group->button(test.shown)->click();
            else
                group->button(test.other)->click();
        }
        // Changed and changed back: still written.
        EXPECT_EQ(m_form->ChangedTags, QStringList({QString::number(test.key)}));
        m_form->btnOK->click();
        const RequestRecord write = onlyWrite(0);
        ASSERT_EQ(write.varBinds.size(), 1);
        EXPECT_EQ(write.varBinds.first().type, 2);
        EXPECT_EQ(write.varBinds.first().value, QString::fromLatin1(test.written));
        ASSERT_TRUE(waitForWriteAnswer());
    }
}

TEST_F(SetupFormTest, NameAndDarknessGoInOneWriteDarknessFirst)
{
    // All printers share profile 7, so the later check can tell the printer that answered apart
    // from the others.
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileID, ProfileName) VALUES (7, 'Dock')"));
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = 7"));
    openDialog(0);
    m_form->NameEdit->setText(QStringLiteral("Renamed"));
    m_form->DarkSpinEdit->setValue(12);
    // The list is not in editing order: the name was changed first, yet "17" precedes "3". The
    // write below sends its bindings in this list order.
    EXPECT_EQ(m_form->ChangedTags, QStringList({QStringLiteral("17"), QStringLiteral("3")}));
    EXPECT_TRUE(m_printerChanged);

    m_form->btnOK->click();
    // Waiting for the answer: OK and the pages are off, the hourglass shows.
    EXPECT_TRUE(m_form->isWriting());
    EXPECT_FALSE(m_form->btnOK->isEnabled());
    EXPECT_FALSE(m_form->SetupPageControl->isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Sets use the write community "private", while the reads in the first test use "public".
    const RequestRecord write = onlyWrite(0);
    EXPECT_EQ(write.community, QStringLiteral("private"));
    ASSERT_EQ(write.varBinds.size(), 2);
    EXPECT_EQ(write.varBinds.at(0).oid, oidOf(Darkness));
    EXPECT_EQ(write.varBinds.at(0).type, 2);
    EXPECT_EQ(write.varBinds.at(0).value, QStringLiteral("12"));
    EXPECT_EQ(write.varBinds.at(1).oid, oidOf(Name));
    EXPECT_EQ(write.varBinds.at(1).type, 4);
    EXPECT_EQ(write.varBinds.at(1).value, QStringLiteral("Renamed"));

    ASSERT_TRUE(waitForWriteAnswer());
    EXPECT_TRUE(m_form->btnOK->isEnabled());
    EXPECT_TRUE(m_form->SetupPageControl->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(m_form->ChangedTags.isEmpty());
    // The simulated printer now holds the new name, which shows the set was applied and not just
    // answered.
    EXPECT_EQ(m_fleet->printer(0)->identity().name, QStringLiteral("Renamed"));
    // Only the printer that answered loses its profile.
    EXPECT_TRUE(
        column(QStringLiteral("SELECT ProfileID FROM tblPrinterInfo WHERE PrinterID = ?"), {printerId(0)}).isNull());
    EXPECT_EQ(column(QStringLiteral("SELECT ProfileID FROM tblPrinterInfo WHERE PrinterID = ?"), {printerId(1)}), 7);
    // The dialog's current printer row also shows no profile name once the profile is cleared.
    EXPECT_TRUE(m_dmod->PrinterInfo->value(QStringLiteral("ProfileName")).isNull());
    // The write answer is no read answer: the name change still counts.
    EXPECT_TRUE(m_printerChanged);

    // Nothing pending: OK closes without another request.
    QSignalSpy finished(m_form.get(), &QDialog::finished);
    m_form->btnOK->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    EXPECT_EQ(requests(0, SetTag).size(), 1);
}

TEST_F(SetupFormTest, WithoutChangesOkClosesAndSendsNothing)
{
    openDialog(0);
    QSignalSpy finished(m_form.get(), &QDialog::finished);
    m_form->btnOK->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    closeDialog();
    // The pause gives any set that OK might have started time to reach the fleet before the count
    // is checked.
    QTest::qWait(100);
    EXPECT_TRUE(requests(0, SetTag).isEmpty());
    // The only two requests for printer 0 are the gets made while opening.
    EXPECT_EQ(m_fleet->requests(0).size(), 2);
}

TEST_F(SetupFormTest, TypingBeforeTheReadAnswerIsOverwrittenAndNotWritten)
{
    // Unlike openDialog, createDialog does not wait for the read answer, so the edits below land
    // on controls not yet filled.
    createDialog(0);
    m_form->NameEdit->setText(QStringLiteral("Too early"));
    m_form->IPEdit->setText(QStringLiteral("127.0.9.9"));
    // Any edit sets m_printerChanged, and the IP edit also sets RestartNeeded, even before the
    // read answer arrives.
    EXPECT_TRUE(m_printerChanged);
    EXPECT_TRUE(m_form->RestartNeeded);
    // Taking the read answer resets the typed texts, the change list and both flags, so nothing
    // typed early is sent or restarted.
    ASSERT_TRUE(waitForReadAnswer());
    EXPECT_EQ(m_form->NameEdit->text(), m_fleet->printer(0)->identity().name);
    EXPECT_EQ(m_form->IPEdit->text(), m_fleet->address(0));
    EXPECT_TRUE(m_form->ChangedTags.isEmpty());
    EXPECT_FALSE(m_form->RestartNeeded);
    EXPECT_FALSE(m_printerChanged);
    m_form->btnOK->click();
    closeDialog();
    QTest::qWait(100);
    // Neither a write nor a restart.
    EXPECT_TRUE(requests(0, SetTag).isEmpty());
}

TEST_F(SetupFormTest, ValueTextsMustStayBelow1400Bytes)
{
    // Both sizes are built from the 2 darkness bytes plus bytes − 2 contact characters. For
    // example, 1399 is "12" plus 1397 'L's.
    for (int bytes : {1399, 1400}) {
        SCOPED_TRACE(bytes);
        m_fleet->clearRecords();
        m_prompter.clear();
        // The printer's darkness is reset to 0 in each round, so setting 12 is always a change.
        setPrinterValue(0, Darkness, QStringLiteral("0"));
        openDialog(0);
        // 2 bytes of darkness ("12") and the rest in the contact, which the
        // printer list does not keep and so is not held to its length.
        m_form->DarkSpinEdit->setValue(12);
        m_form->ContactEdit->setText(QString(bytes - 2, QLatin1Char('L')));
        QSignalSpy finished(m_form.get(), &QDialog::finished);
        m_form->btnOK->click();
        // SetValueBytes counts only the value texts, not the object ids: 2 + 1397 = 1399.
        EXPECT_EQ(m_form->SetValueBytes, bytes);
        // Below the limit the set goes out and the dialog waits for the answer. At the limit, one
        // error box appears, the dialog finishes and nothing is sent.
        if (bytes < TSetupForm::MaxSetValueBytes) {
            const RequestRecord write = onlyWrite(0);
            ASSERT_EQ(write.varBinds.size(), 2);
            EXPECT_EQ(write.varBinds.at(1).value.size(), bytes - 2);
            EXPECT_TRUE(m_prompter.shown().isEmpty());
            EXPECT_EQ(finished.count(), 0);
            ASSERT_TRUE(waitForWriteAnswer());
        } else {
            ASSERT_EQ(m_prompter.shown().size(), 1);
            EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
            EXPECT_EQ(m_prompter.lastText(),
                      QStringLiteral("Maxium Set Request Size Exceeded\n\n\rChanges will not be sent!"));
            EXPECT_EQ(finished.count(), 1);
            EXPECT_FALSE(m_form->isWriting());
            QTest::qWait(100);
            EXPECT_TRUE(requests(0, SetTag).isEmpty());
        }
        closeDialog();
    }
}

TEST_F(SetupFormTest, ARefusedObjectIsNamedAndTheDialogComesBack)
{
    openDialog(0);
    // The catalogue now names an object this printer does not have.
    m_db.execute(QStringLiteral("UPDATE tblOID SET OID = '1.3.6.1.4.1.5927.2.3.1.99.0' WHERE OIDID = 18"));
    // The dialog reads the catalogue through OIDTable, so it must be requeried to see the changed
    // row.
    m_dmod->OIDTable->requery();
    m_form->AutoCutCheck->click();
    m_form->DarkSpinEdit->setValue(40);
    m_form->NoMediaSpinEdit->setValue(5);
    m_form->btnOK->click();
    const RequestRecord write = onlyWrite(0);
    // The changes go out in list order 14, 17, 18, so the changed object is the third binding. The
    // answer's error index 3 names it as No Media Distance.
    EXPECT_EQ(write.varBinds.at(2).oid, QStringLiteral("1.3.6.1.4.1.5927.2.3.1.99.0"));
    ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }));
    EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("[ERROR: noSuchName (2)]\n\rNo Media Distance"));
    // Nothing stored, nothing forgotten: the operator can mend and retry.
    EXPECT_EQ(m_form->ChangedTags, QStringList({QStringLiteral("14"), QStringLiteral("17"), QStringLiteral("18")}));
    EXPECT_FALSE(m_form->isWriting());
    EXPECT_TRUE(m_form->btnOK->isEnabled());
    EXPECT_TRUE(m_form->SetupPageControl->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_form->DarkSpinEdit->value(), 40);
}

TEST_F(SetupFormTest, ErrorAnswersShowTheStatusAndTheObject)
{
    struct Case {
        int status;
        int index;
        const char *text; // nullptr: no box
    };
    // The error index counts the answer's bindings from 1: index 1 is Name, 2 is Location and 3 is
    // Darkness. Index 4 points at an object missing from the catalogue, and index 7 lies past the
    // four bindings; both give an empty object name. Status 5 with index 0 shows no box at all.
    const Case cases[] = {
        {1, 1, "[ERROR: tooBig (1)]\n\rPrinter Name"},
        {2, 3, "[ERROR: noSuchName (2)]\n\rDarkness"},
        {3, 2, "[ERROR: badValue (3)]\n\rPrinter Location"},
        {4, 1, "[ERROR: readOnly (4)]\n\rPrinter Name"},
        {5, 1, "[ERROR: genError (5)]\n\rPrinter Name"},
        {9, 1, "[ERROR: unknown code (9)]\n\rPrinter Name"},
        // An object the catalogue does not know, and a slot the answer lacks.
        {2, 4, "[ERROR: noSuchName (2)]\n\r"},
        {2, 7, "[ERROR: noSuchName (2)]\n\r"},
        {5, 0, nullptr},
    };
    openDialog(0);
    const QString name = m_form->NameEdit->text();
    for (const Case &test : cases) {
        // The trace shows the status and index together; for example, status 2 at index 3 traces
        // as 203.
        SCOPED_TRACE(test.status * 100 + test.index);
        m_prompter.clear();
        answer(DialogRequestKind::Read,
               {{oidOf(Name), QStringLiteral("changed")},
                {oidOf(Location), QStringLiteral("x")},
                {oidOf(Darkness), QStringLiteral("1")},
                {QStringLiteral("1.3.6.1.4.1.5927.9.9.0"), QStringLiteral("1")}},
               test.status, test.index);
        if (test.text) {
            ASSERT_EQ(m_prompter.shown().size(), 1);
            EXPECT_EQ(m_prompter.lastText(), QString::fromLatin1(test.text));
        } else {
            EXPECT_TRUE(m_prompter.shown().isEmpty());
        }
        // No control takes an error answer's values.
        EXPECT_EQ(m_form->NameEdit->text(), name);
    }
}

TEST_F(SetupFormTest, AnUnansweredWriteGivesTheDialogBackAndALateAnswerStillCounts)
{
    openDialog(0);
    // The dialog stops waiting after 200, but the printer answers only after 1200 ms. This puts
    // the answer after the dialog has given up.
    m_form->setWriteWait(200);
    m_fleet->printer(0)->slowMs = 1200;
    m_form->LocationEdit->setText(QStringLiteral("Slow Lane"));
    m_form->btnOK->click();
    EXPECT_TRUE(m_form->isWriting());
    // The 1000 limit lies between the two delays, so leaving the writing state here must come from
    // the wait running out, not from the answer.
    ASSERT_TRUE(waitUntil([&] { return !m_form->isWriting(); }, 1000));
    EXPECT_TRUE(m_form->btnOK->isEnabled());
    EXPECT_TRUE(m_form->SetupPageControl->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Giving up keeps the change listed, ready for the next OK.
    EXPECT_EQ(m_form->ChangedTags, QStringList({QStringLiteral("4")}));
    // The operator is told the write was not confirmed.
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Warning);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("No answer from 127.0.1.1: the changes were not confirmed by "
                                                    "the printer.\n\nThey stay listed; OK sends them again."));
    EXPECT_EQ(m_form->StatusLabel->text(), QStringLiteral("No answer from 127.0.1.1"));
    // Not sent again.
    EXPECT_EQ(requests(0, SetTag).size(), 1);
    // The late answer clears the list and the status text without another set being sent.
    ASSERT_TRUE(waitUntil([&] { return m_form->ChangedTags.isEmpty(); }, 3000));
    EXPECT_TRUE(m_form->StatusLabel->text().isEmpty());
    EXPECT_EQ(requests(0, SetTag).size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The box was wrong after all, and the dialog says so.
    ASSERT_EQ(m_prompter.shown().size(), 2);
    EXPECT_EQ(m_prompter.shown()[1].kind, Prompter::Kind::Information);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("Late answer from 127.0.1.1: the printer confirmed the changes "
                                                    "after all; they are written."));
}

TEST_F(SetupFormTest, WhatTheUnconfirmedBoxSaidStaysTrueWhenTheAnswerComesLate)
{
    const QString notConfirmed = QStringLiteral("No answer from 127.0.1.1: the changes were not confirmed by the "
                                                "printer.\n\nThey stay listed; OK sends them again.");
    const QString confirmedLate = QStringLiteral(
        "Late answer from 127.0.1.1: the printer confirmed the changes after all; they are written.");
    const struct {
        const char *name;
        bool whileTheBoxIsOpen;
        // Typed after the box, before the late answer: (tag, text); 0 for none.
        int editedTag;
        const char *edited;
        QStringList listedAfter;
    } cases[] = {
        {"WhileTheBoxIsOpen", true, 0, "", {}},
        {"AfterTheBox", false, 0, "", {}},
        {"AfterTheBoxAndTheSameFieldAgain", false, 4, "Fast Lane", {QStringLiteral("4")}},
        {"AfterTheBoxAndAnotherField", false, 2, "Night Shift", {QStringLiteral("2")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.clear();
        // A hold keeps a box open until its condition turns true. Clearing the holds each round
        // means only the first case keeps the warning open.
        m_prompter.holds.clear();
        m_fleet->printer(0)->slowMs = 0;
        // Location is reset to "Front Desk" before each round, so typing "Slow Lane" is always a
        // change.
        ASSERT_TRUE(m_fleet->setValue(0, oidOf(4), 4, QStringLiteral("Front Desk")));
        openDialog(0);
        // The records are cleared after the open, so the set counts below include only this case's
        // writes.
        m_fleet->clearRecords();
        m_form->setWriteWait(200);
        // The printer answers the read quickly, but the write only after 1500, well past the write
        // wait of 200.
        m_fleet->printer(0)->slowMs = 1500;
        // Held open until the late answer has been taken, as a box the
        // operator has not read yet.
        if (c.whileTheBoxIsOpen)
            m_prompter.holds << [this] { return m_form->ChangedTags.isEmpty(); };
        m_form->LocationEdit->setText(QStringLiteral("Slow Lane"));
        m_form->btnOK->click();
        ASSERT_TRUE(waitUntil([&] { return !m_prompter.shown().isEmpty(); }, 3000));
        EXPECT_EQ(m_prompter.shown()[0].text, notConfirmed);
        // An edit after the warning makes its tag stay listed once the late answer arrives. This
        // holds both for the same field, whose confirmed value is now stale, and for another
        // field.
        if (c.editedTag == 4)
            m_form->LocationEdit->setText(QLatin1String(c.edited));
        else if (c.editedTag == 2)
            m_form->ContactEdit->setText(QLatin1String(c.edited));
        // The late confirmation is said, after the first box has closed.
        ASSERT_TRUE(waitUntil([&] { return m_prompter.shown().size() == 2; }, 5000));
        EXPECT_EQ(m_prompter.shown()[1].kind, Prompter::Kind::Information);
        EXPECT_EQ(m_prompter.shown()[1].text, confirmedLate);
        // A maximum of one box open at once shows the late confirmation waited for the warning to
        // close, even when the warning was held open.
        EXPECT_EQ(m_prompter.mostOpenAtOnce(), 1);
        EXPECT_EQ(m_form->ChangedTags, c.listedAfter);
        // The printer holds "Slow Lane" even when "Fast Lane" was typed meanwhile, because that
        // edit was never sent.
        EXPECT_EQ(m_fleet->valueText(0, oidOf(4)), QStringLiteral("Slow Lane"));

        // OK sends only what the printer has not confirmed.
        QSignalSpy finished(m_form.get(), &QDialog::finished);
        m_form->btnOK->click();
        // With nothing listed, OK closes without a set. Otherwise the second set carries only the
        // edited tag's object and text.
        if (c.listedAfter.isEmpty()) {
            EXPECT_EQ(finished.count(), 1);
            QTest::qWait(50);
            EXPECT_EQ(requests(0, SetTag).size(), 1);
        } else {
            ASSERT_TRUE(waitUntil([&] { return requests(0, SetTag).size() == 2; }, 5000));
            const RequestRecord again = requests(0, SetTag)[1];
            EXPECT_EQ(again.oids(), QStringList{oidOf(c.editedTag)});
            EXPECT_EQ(again.values(), QStringList{QLatin1String(c.edited)});
        }
        closeDialog();
    }
}

TEST_F(SetupFormTest, ANetworkChangeRestartsThePrinterWhenTheDialogGoes)
{
    struct Case {
        const char *what;
        bool cancel;
    };
    // Changes to ip, bootp and the port each need a restart, which goes out when the dialog
    // closes. The restart is sent even after Cancel, as in the ip and port cases.
    for (const Case &test : {Case{"ip", true}, Case{"bootp", false}, Case{"port", true}}) {
        SCOPED_TRACE(test.what);
        m_fleet->clearRecords();
        QSignalSpy restarted(m_fleet, &FleetSimulator::restarted);
        openDialog(1);
        const QString what = QString::fromLatin1(test.what);
        if (what == QLatin1String("ip"))
            m_form->IPEdit->setText(QStringLiteral("127.0.1.77"));
        else if (what == QLatin1String("bootp"))
            m_form->BootpCheck->click();
        else
            m_form->RtelPortEdit->setText(QStringLiteral("9200"));
        EXPECT_TRUE(m_form->RestartNeeded);
        if (test.cancel) {
            m_form->btnCancel->click();
        } else {
            m_form->btnOK->click();
            onlyWrite(1);
            ASSERT_TRUE(waitForWriteAnswer());
            m_form->btnOK->click();
        }
        // The list is re-read when the dialog goes.
        m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = 'Re-read' WHERE PrinterID = ?"),
                     {printerId(1)});
        closeDialog();
        ASSERT_TRUE(waitUntil([&] { return restarted.count() == 1; }));
        const QList<RequestRecord> sets = requests(1, SetTag);
        // After Cancel the restart is the only set. After OK the write comes first, so the restart
        // is the second set.
        ASSERT_EQ(sets.size(), test.cancel ? 1 : 2);
        const RequestRecord restart = sets.last();
        EXPECT_EQ(restart.community, QStringLiteral("private"));
        ASSERT_EQ(restart.varBinds.size(), 1);
        EXPECT_EQ(restart.varBinds.first().oid, QString::fromLatin1(SnmpObjects::RestartOID));
        EXPECT_EQ(restart.varBinds.first().type, 2);
        EXPECT_EQ(restart.varBinds.first().value, QStringLiteral("1"));
        // After the re-read, the printer list is positioned on printer 1 again.
        EXPECT_EQ(m_dmod->PrinterInfo->value(QStringLiteral("PrinterID")).toString(), printerId(1));
        EXPECT_EQ(m_dmod->PrinterInfo->value(QStringLiteral("PrinterName")).toString(), QStringLiteral("Re-read"));
    }
    // Other changes restart nothing.
    m_fleet->clearRecords();
    openDialog(2);
    m_form->SubnetEdit->setText(QStringLiteral("255.255.255.0"));
    m_form->btnCancel->click();
    closeDialog();
    // A subnet change needs no restart, so after Cancel and this pause printer 2 has received no
    // set.
    QTest::qWait(150);
    EXPECT_TRUE(requests(2, SetTag).isEmpty());
}

TEST_F(SetupFormTest, CommunityNamesAreWrittenOnlyWhenTyped)
{
    openDialog(0);
    m_form->ContactEdit->setText(QStringLiteral("Night Shift"));
    m_form->btnOK->click();
    RequestRecord write = onlyWrite(0);
    // Community edits start empty and were not touched, so only the contact is written.
    EXPECT_EQ(write.oids(), QStringList({oidOf(Contact)}));
    ASSERT_TRUE(waitForWriteAnswer());

    m_fleet->clearRecords();
    m_form->RCmtyEdit->setText(QStringLiteral("newread"));
    m_form->TrapCmtyEdit->setText(QStringLiteral("newtrap"));
    m_form->btnOK->click();
    write = onlyWrite(0);
    // Typed community names are listed like other fields and written read first, then trap. The
    // untouched write community keeps "private".
    EXPECT_EQ(write.oids(), QStringList({oidOf(ReadCmty), oidOf(TrapCmty)}));
    ASSERT_TRUE(waitForWriteAnswer());
    EXPECT_EQ(m_fleet->printer(0)->readCommunity(), QByteArray("newread"));
    EXPECT_EQ(m_fleet->printer(0)->trapCommunity(), QByteArray("newtrap"));
    EXPECT_EQ(m_fleet->printer(0)->writeCommunity(), QByteArray("private"));
}

TEST_F(SetupFormTest, ShortDescriptionsAndBadNumbersSpoilOnlyTheirOwnControls)
{
    openDialog(0);
    const int width = m_form->WidthSpinEdit->value();
    // This typed name is not in the answer below. The change list being empty afterwards therefore
    // shows the reset at the answer's end was reached.
    m_form->NameEdit->setText(QStringLiteral("typed"));
    // oidOf(1) is the model description. A text with only two comma parts fills the type from its
    // first part and leaves firmware and serial empty.
    answer(DialogRequestKind::Read, {{oidOf(1), QStringLiteral("TX9, DT")},
                                     {oidOf(Width), QStringLiteral("wide")},
                                     {oidOf(Darkness), QStringLiteral("dark")},
                                     {oidOf(Speed), QString()},
                                     {oidOf(Location), QStringLiteral("After The Bad Ones")},
                                     {oidOf(NoMedia), QStringLiteral("4")}});
    EXPECT_EQ(m_form->TypeEdit->text(), QStringLiteral("TX9"));
    EXPECT_TRUE(m_form->FirmwareEdit->text().isEmpty());
    EXPECT_TRUE(m_form->SNEdit->text().isEmpty());
    // "wide" is not a number, so the width keeps its earlier value. The bad darkness and the empty
    // speed are skipped in the same way, while the location and no-media values after them are
    // still applied.
    EXPECT_EQ(m_form->WidthSpinEdit->value(), width);
    EXPECT_EQ(m_form->LocationEdit->text(), QStringLiteral("After The Bad Ones"));
    EXPECT_EQ(m_form->NoMediaSpinEdit->value(), 4);
    // The answer was handled to its end.
    EXPECT_TRUE(m_form->ChangedTags.isEmpty());
    EXPECT_FALSE(m_printerChanged);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(SetupFormTest, HelpShowsTheActivePagesTopic)
{
    // The recorder collects each topic file the dialog asks to show.
    HelpRecorder help({3, 4, 5, 6, 13});
    createDialog(0);
    const QStringList captions = {QStringLiteral("General"), QStringLiteral("TCP/IP"), QStringLiteral("SNMP"),
                                  QStringLiteral("Printer"), QStringLiteral("EMail")};
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(m_form->SetupPageControl->tabText(i), captions.at(i));
        EXPECT_TRUE(m_form->SetupPageControl->isTabEnabled(i));
        m_form->SetupPageControl->setCurrentIndex(i);
        m_form->btnHelp->click();
    }
    // The pages map to topics in tab order: General 5, TCP/IP 3, SNMP 4, Printer 6 and EMail 13.
    EXPECT_EQ(help.shown,
              QStringList({QStringLiteral("topic5.html"), QStringLiteral("topic3.html"), QStringLiteral("topic4.html"),
                           QStringLiteral("topic6.html"), QStringLiteral("topic13.html")}));
    // F1 in a page's control shows that page's topic too.
    help.shown.clear();
    m_form->SetupPageControl->setCurrentIndex(TSetupForm::TcpIpPage);
    // F1 in the IP edit on the TCP/IP page gives topic 3, the same as the Help button on that
    // page.
    QTest::keyClick(m_form->IPEdit, Qt::Key_F1);
    EXPECT_EQ(help.shown, QStringList({QStringLiteral("topic3.html")}));
}

TEST_F(SetupFormTest, AWriteAnswerFromAnUnknownAddressClearsNoProfile)
{
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileID, ProfileName) VALUES (7, 'Dock')"));
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = 7"));
    openDialog(0);
    // A silent printer never answers, so the only write answer is the one injected below from
    // 127.0.9.9.
    m_fleet->printer(0)->silent = true;
    m_form->LocationEdit->setText(QStringLiteral("Elsewhere"));
    m_form->btnOK->click();
    ASSERT_TRUE(m_form->isWriting());
    answer(DialogRequestKind::Write, {{oidOf(Location), QStringLiteral("Elsewhere")}}, 0, 0,
           QStringLiteral("127.0.9.9"));
    // That answer still ends the write and empties the change list. Unlike the answer from the
    // printer's own address, it clears no profile, so every printer row keeps 7.
    EXPECT_FALSE(m_form->isWriting());
    EXPECT_TRUE(m_form->btnOK->isEnabled());
    EXPECT_TRUE(m_form->ChangedTags.isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE ProfileID = 7")).toInt(), Printers);
}

TEST_F(SetupFormTest, AValueTheManagerCannotEncodeIsRefusedBeforeSending)
{
    openDialog(0);
    // The edit accepts any text; the value is refused only at OK, when it cannot be encoded.
    m_form->IPEdit->setText(QStringLiteral("not an address"));
    m_form->btnOK->click();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
    // Still editing: nothing went out and nothing waits.
    EXPECT_FALSE(m_form->isWriting());
    EXPECT_TRUE(m_form->btnOK->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::qWait(100);
    EXPECT_TRUE(requests(0, SetTag).isEmpty());
    // Mended, it goes.
    m_form->IPEdit->setText(m_fleet->address(0));
    m_form->btnOK->click();
    // Once the address is valid again, the single set carries it as typed.
    EXPECT_EQ(onlyWrite(0).varBinds.first().value, m_fleet->address(0));
}

TEST_F(SetupFormTest, CancelWhileWaitingForTheWriteTakesTheHourglassAlong)
{
    openDialog(0);
    m_fleet->printer(0)->silent = true;
    m_form->ContactEdit->setText(QStringLiteral("Nobody"));
    // The printer is silent, so the write stays pending and the wait cursor stays set.
    m_form->btnOK->click();
    ASSERT_TRUE(m_form->isWriting());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // Cancel stays usable while OK waits.
    EXPECT_TRUE(m_form->btnCancel->isEnabled());
    QSignalSpy finished(m_form.get(), &QDialog::finished);
    m_form->btnCancel->click();
    EXPECT_EQ(finished.count(), 1);
    closeDialog();
    // Closing through Cancel while the write is pending must also remove the override cursor that
    // OK set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SetupFormTest, ASilentAddressIsNamedAndAnUnconfirmedWriteIsSaidSo)
{
    // A printer row at a loopback address where nothing listens.
    m_db.addPrinter(QStringLiteral("SILENT01"), QStringLiteral("127.0.1.200"), QStringLiteral("Nobody"));
    m_dmod->PrinterInfo->requery();
    ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("SILENT01")));
    // The dialog is built by hand for a printer row that no simulated printer serves. This allows
    // a no-answer interval of 300 and a write wait of 700 to be set on it.
    m_snmp = std::make_unique<PrinterDialogSnmp>(*m_dmod->PrinterInfo, *m_dmod->CmtyNamesTable, m_fleet->port());
    m_form = std::make_unique<TSetupForm>(*m_dmod, *m_snmp);
    m_snmp->setNoAnswerInterval(300);
    m_form->setWriteWait(700);
    EXPECT_TRUE(m_form->StatusLabel->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !m_form->StatusLabel->text().isEmpty(); }, 3000));
    EXPECT_EQ(m_form->StatusLabel->text(), QStringLiteral("No answer from 127.0.1.200"));
    // Without a read answer, the inch count ends in "xxxx" instead of a number.
    EXPECT_TRUE(m_form->InchCountLabel->text().endsWith(QLatin1String("xxxx")));

    m_form->NameEdit->setText(QStringLiteral("Renamed"));
    // The status is cleared first, so the next text can only come from the unanswered write.
    m_form->StatusLabel->clear();
    m_form->btnOK->click();
    ASSERT_TRUE(m_form->isWriting());
    // First the dialog says the printer is silent, then it gives the write up and says so.
    ASSERT_TRUE(waitUntil([&] { return !m_form->StatusLabel->text().isEmpty(); }, 3000));
    EXPECT_EQ(m_form->StatusLabel->text(), QStringLiteral("No answer from 127.0.1.200"));
    // At this point only the no-answer interval has passed, not the write wait of 700, so the
    // write is still pending and no box has been shown.
    EXPECT_TRUE(m_form->isWriting());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !m_form->isWriting(); }, 3000));
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Warning);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("No answer from 127.0.1.200: the changes were not confirmed by "
                                                    "the printer.\n\nThey stay listed; OK sends them again."));
    // After giving up, the name change stays listed for the next OK.
    EXPECT_EQ(m_form->ChangedTags, QStringList{QStringLiteral("3")});
    EXPECT_TRUE(m_form->btnOK->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SetupFormTest, WithNothingInTheCatalogueToWriteNothingIsSentAndTheProfileStays)
{
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileID, ProfileName) VALUES (7, 'Dock')"));
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = 7"));
    // The contact has no catalogue row: it is neither read nor written.
    m_db.execute(QStringLiteral("DELETE FROM tblOID WHERE OIDID = 2"));
    m_dmod->OIDTable->requery();
    openDialog(0);
    QSignalSpy finished(m_form.get(), &QDialog::finished);
    m_form->ContactEdit->setText(QStringLiteral("Nobody Listed"));
    // The edit is listed even without a catalogue row. OK then finds nothing to send, finishes as
    // Accepted and clears no profile.
    ASSERT_EQ(m_form->ChangedTags, QStringList{QStringLiteral("2")});
    m_form->btnOK->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    EXPECT_FALSE(m_form->isWriting());
    QTest::qWait(150);
    EXPECT_TRUE(requests(0, SetTag).isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo WHERE ProfileID = 7")).toInt(), Printers);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SetupFormTest, AValueTheManagerRefusesIsNamedByItsField)
{
    const struct {
        const char *field;
        const char *typed;
        const char *text;
    } cases[] = {
        {"RtelPortEdit", "port nine", "The value is not valid for the object type. (RTEL Port)"},
        {"IPEdit", "not an address", "The value must be an IP address in dotted format. (IP Address)"},
    };
    openDialog(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        m_prompter.clear();
        auto *edit = m_form->findChild<QLineEdit *>(QLatin1String(c.field));
        ASSERT_NE(edit, nullptr);
        // Another change first, so that the bad value is not the first object.
        m_form->NameEdit->setText(QStringLiteral("Also Changed"));
        const QString before = edit->text();
        edit->setText(QLatin1String(c.typed));
        m_form->btnOK->click();
        ASSERT_EQ(m_prompter.shown().size(), 1);
        EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Error);
        // The box gives the refusal reason followed by the field's caption in parentheses.
        EXPECT_EQ(m_prompter.lastText(), QLatin1String(c.text));
        EXPECT_FALSE(m_form->isWriting());
        // Restoring the field before the next case leaves only one refused value per round.
        edit->setText(before);
    }
    QTest::qWait(100);
    // Neither round sent anything, not even the name change, because a refused value stops the
    // whole set.
    EXPECT_TRUE(requests(0, SetTag).isEmpty());
}

TEST_F(SetupFormTest, NameAndLocationHoldNoMoreThanThePrinterListDoes)
{
    openDialog(0);
    const QString longText(300, QLatin1Char('x'));
    m_form->NameEdit->setText(longText);
    m_form->LocationEdit->setText(longText);
    // Both edits keep only the first 255 characters, and the write below sends exactly those.
    EXPECT_EQ(m_form->NameEdit->text(), longText.left(255));
    EXPECT_EQ(m_form->LocationEdit->text(), longText.left(255));
    m_form->btnOK->click();
    const RequestRecord write = onlyWrite(0);
    ASSERT_EQ(write.varBinds.size(), 2);
    for (const SnmpTextObject &bind : write.varBinds)
        EXPECT_EQ(bind.value, longText.left(255)) << bind.oid.toStdString();
}
