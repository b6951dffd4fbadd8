/*
 * Drives the profile create and delete dialogs through their modal loops against a fixture stack
 * with two simulated printers and a database that starts with one profile, 'Line A'.
 * MenuCreateProfileClick and Delete1Click block inside a modal loop, so a test first arms
 * whenShown with a step that works the dialog and closes it, and only then makes the call. After
 * the call returns, the test checks the profile tables, the Profiles dataset state, the scripted
 * prompter's record of message boxes, the fleet's request counts and the window state.
 */
#include "StackFixture.h"
#include "DataLineEdit.h"
#include "ProfileService.h"
#include "WaitUntil.h"
#include "frmDeleteProfile.h"
#include "frmProfile.h"

#include "Dataset.h"
#include "DatasetModel.h"
#include "frmDMod.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Runs `step` inside the modal loop of the dialog that `owner` holds, once it
// is shown. The step must close the dialog.
template <typename Dialog> void whenShown(QWidget *owner, std::function<void(Dialog *)> step)
{
    // The timer has no parent and deletes itself only after it has run the step, so if the dialog
    // never becomes visible it keeps polling every 5 ms.
    auto *timer = new QTimer;
    timer->setInterval(5);
    // The lambda copies step, so the step outlives this function, which returns before the
    // dialog's modal loop starts.
    QObject::connect(timer, &QTimer::timeout, [timer, owner, step]() {
        // findChild searches owner's children recursively; a dialog that exists but is not yet
        // visible is skipped, so the step runs only once exec has shown it.
        Dialog *current = owner->findChild<Dialog *>();
        if (!current || !current->isVisible())
            return;
        // Stopping before the step runs matters because the step clicks buttons and may open
        // prompts that spin the event loop, which would otherwise let the timer fire again.
        timer->stop();
        timer->deleteLater();
        step(current);
    });
    timer->start();
}

void typeInto(QLineEdit *edit, const QString &text)
{
    // Clearing with a key press rather than setText makes the edit see the same edits a user would
    // make, so its change handlers fire.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class ProfileDialogTest : public StackFixture
{
protected:
    void SetUp() override
    {
        // Later tests expect the window to report "Idle" again once a create has finished or was
        // abandoned.
        m_window.startState = QStringLiteral("Idle"); // as the main window starts
        QString error;
        // Two printers give indexes 0 and 1 for serial and profileOf.
        m_fleet = m_stack.startFleet(2, &error);
        ASSERT_TRUE(m_fleet) << error.toStdString();
        // The pattern is numbered from 1, so the printer at index 1 is stored as "Printer 2", as
        // the confirmation text in the first test expects.
        m_stack.storeFleet(QStringLiteral("Printer %1"));
        // The row goes in before the data module opens, so the Profiles dataset starts with
        // exactly one record.
        m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Line A', 'first line')"));
        m_dmod = &m_stack.openDataModule();

        // Manager, conversation and profile service are opened in this order, each on top of the
        // one before it.
        m_stack.openManager(m_fleet->port());
        m_stack.openConversation();
        m_service = &m_stack.openProfileService();
        // Dialogs are created under this widget, which is how whenShown and findChild locate them.
        m_owner = std::make_unique<QWidget>();
    }

    void TearDown() override
    {
        // The owner and any dialog left under it are destroyed before the base fixture tears the
        // stack down.
        m_owner.reset();
        StackFixture::TearDown();
    }

    QString serial(int index) const { return m_fleet->printer(index)->identity().serial; }

    // Rows are ordered by ProfileID, so a rename keeps a row's place; the rename test relies on
    // this when it expects "Line C" before "Line B".
    QStringList profileNames() const
    {
        QStringList names;
        for (const QSqlRecord &row :
             m_db.select(QStringLiteral("SELECT ProfileName FROM tblProfiles ORDER BY ProfileID")))
            names << row.value(0).toString();
        return names;
    }

    // The result is null when the printer is linked to no profile; first() expects the printer row
    // to exist.
    QVariant profileOf(int index) const
    {
        return m_db.select(QStringLiteral("SELECT ProfileID FROM tblPrinterInfo WHERE PrinterID = ?"), {serial(index)})
            .first()
            .value(0);
    }

    // A sum of 0 means neither simulated printer received any request.
    int requestCount() const { return int(m_fleet->requests(0).size() + m_fleet->requests(1).size()); }

    ProfileService *m_service = nullptr;
    std::unique_ptr<QWidget> m_owner;
};

TEST_F(ProfileDialogTest, DecliningTheConfirmationChangesNothing)
{
    // The current printer picks which address and name the confirmation shows; index 1 gives
    // "Printer 2".
    ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), serial(1)));
    // The answer is scripted before the call because the confirmation is modal and is answered
    // inside the call.
    m_prompter.answer(Prompter::Cancel);
    MenuCreateProfileClick(m_owner.get(), *m_dmod, m_window, *m_service);

    ASSERT_EQ(m_prompter.shown().size(), 1);
    const ScriptedPrompter::Shown &box = m_prompter.shown().first();
    EXPECT_EQ(box.kind, Prompter::Kind::Confirmation);
    EXPECT_EQ(box.buttons, Prompter::Ok | Prompter::Cancel);
    EXPECT_EQ(box.text, QStringLiteral("Create profile based settings of %1 (Printer 2)?").arg(m_fleet->address(1)));
    EXPECT_EQ(profileNames(), QStringList{QStringLiteral("Line A")});
    EXPECT_EQ(m_dmod->Profiles->state(), Dataset::State::Browse);
    EXPECT_EQ(m_dmod->Profiles->recordCount(), 1);
    EXPECT_EQ(m_owner->findChild<TProfileForm *>(), nullptr);
    EXPECT_EQ(requestCount(), 0);
    EXPECT_TRUE(m_window.enabled());
}

TEST_F(ProfileDialogTest, TheCloseBoxStoresNothingAndSendsNothing)
{
    // close() stands for the window's close box, which takes neither the OK nor the Cancel path.
    whenShown<TProfileForm>(m_owner.get(), [](TProfileForm *form) {
        typeInto(form->ProNameEdit, QStringLiteral("Closed"));
        form->close();
    });
    MenuCreateProfileClick(m_owner.get(), *m_dmod, m_window, *m_service);

    EXPECT_EQ(profileNames(), QStringList{QStringLiteral("Line A")});
    EXPECT_EQ(m_dmod->Profiles->state(), Dataset::State::Browse);
    EXPECT_EQ(m_dmod->Profiles->recordCount(), 1);
    EXPECT_EQ(requestCount(), 0);
    // No read has started, so the service has nothing pending and the window stays enabled and
    // "Idle".
    EXPECT_FALSE(m_service->readPending());
    EXPECT_TRUE(m_window.enabled());
    EXPECT_EQ(m_window.state(), QStringLiteral("Idle"));
}

TEST_F(ProfileDialogTest, ANameInUseKeepsTheDialogOpenUntilANewNameIsGiven)
{
    ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), serial(0)));
    bool refusedWhileOpen = false;
    whenShown<TProfileForm>(m_owner.get(), [&](TProfileForm *form) {
        typeInto(form->ProNameEdit, QStringLiteral("Line A"));
        QTest::keyClicks(form->DescMemo, QStringLiteral("dock printers"));
        form->btnOK->click();
        // Recorded inside the step, because once the second OK succeeds the dialog is gone and the
        // Insert state has ended.
        refusedWhileOpen = form->isVisible() && m_dmod->Profiles->state() == Dataset::State::Insert;
        EXPECT_EQ(m_prompter.lastText(), QStringLiteral("The profile name \"Line A\" is already in use."));
        EXPECT_EQ(m_prompter.shown().last().kind, Prompter::Kind::Error);
        EXPECT_EQ(requestCount(), 0);
        typeInto(form->ProNameEdit, QStringLiteral("Line B"));
        form->btnOK->click();
    });
    // The spy is attached before the call so that a read finishing early is still counted.
    QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
    MenuCreateProfileClick(m_owner.get(), *m_dmod, m_window, *m_service);

    EXPECT_TRUE(refusedWhileOpen);
    EXPECT_EQ(profileNames(), (QStringList{QStringLiteral("Line A"), QStringLiteral("Line B")}));
    const QSqlRecord stored =
        m_db.select(QStringLiteral("SELECT ProfileID, \"Desc\" FROM tblProfiles WHERE ProfileName = 'Line B'")).first();
    EXPECT_EQ(stored.value(1).toString(), QStringLiteral("dock printers"));
    EXPECT_EQ(m_owner->findChild<TProfileForm *>(), nullptr);

    // The read is under way and the window waits for it.
    EXPECT_TRUE(m_service->readPending());
    EXPECT_FALSE(m_window.enabled());
    EXPECT_EQ(m_window.state(), QStringLiteral("Creating Profile"));
    // Waits up to 3000 ms for the read started after OK; its first argument reports success.
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_TRUE(m_window.enabled());
    EXPECT_EQ(m_window.state(), QStringLiteral("Idle"));
    // The printer that was current when the dialog opened, index 0, is linked to the new profile.
    EXPECT_EQ(profileOf(0).toInt(), stored.value(0).toInt());
    EXPECT_GT(
        m_db.select(QStringLiteral("SELECT COUNT(*) FROM tblProfileDetails WHERE ProfileID = ?"), {stored.value(0)})
            .first()
            .value(0)
            .toInt(),
        0);
}

TEST_F(ProfileDialogTest, NamesDifferingOnlyInCaseAreOneNameAndAnUntouchedDescriptionIsNull)
{
    ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), serial(0)));
    QStringList refusals;
    whenShown<TProfileForm>(m_owner.get(), [&](TProfileForm *form) {
        // Each spelling differs from "Line A" only in case, and each must be refused with the text
        // exactly as typed.
        for (const char *name : {"line a", "LINE A", "lInE a"}) {
            typeInto(form->ProNameEdit, QLatin1String(name));
            form->btnOK->click();
            refusals << m_prompter.lastText();
        }
        typeInto(form->ProNameEdit, QStringLiteral("Line C"));
        form->btnOK->click();
    });
    QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
    MenuCreateProfileClick(m_owner.get(), *m_dmod, m_window, *m_service);

    EXPECT_EQ(refusals, (QStringList{QStringLiteral("The profile name \"line a\" is already in use."),
                                     QStringLiteral("The profile name \"LINE A\" is already in use."),
                                     QStringLiteral("The profile name \"lInE a\" is already in use.")}));
    EXPECT_EQ(profileNames(), (QStringList{QStringLiteral("Line A"), QStringLiteral("Line C")}));
    const QList<QSqlRecord> stored = m_db.select(
        QStringLiteral("SELECT \"Desc\" FROM tblProfiles WHERE ProfileName = 'Line C'"));
    ASSERT_EQ(stored.size(), 1);
    // The description box was never touched, so the stored value must be NULL rather than an empty
    // string.
    EXPECT_TRUE(stored.first().value(0).isNull()) << stored.first().value(0).toString().toStdString();
    // Waiting for the read keeps it from still running when the fixture tears down.
    ASSERT_TRUE(finished.wait(3000));
}

TEST_F(ProfileDialogTest, CancelAfterARefusedNameDiscardsTheRow)
{
    whenShown<TProfileForm>(m_owner.get(), [](TProfileForm *form) {
        typeInto(form->ProNameEdit, QStringLiteral("Line A"));
        form->btnOK->click();
        // Cancel after the refusal must drop the row left in Insert, leaving one record in Browse.
        form->btnCancel->click();
    });
    MenuCreateProfileClick(m_owner.get(), *m_dmod, m_window, *m_service);

    ASSERT_EQ(m_prompter.shown().size(), 2); // the confirmation and the refusal
    EXPECT_EQ(profileNames(), QStringList{QStringLiteral("Line A")});
    EXPECT_EQ(m_dmod->Profiles->state(), Dataset::State::Browse);
    EXPECT_EQ(m_dmod->Profiles->recordCount(), 1);
    EXPECT_EQ(requestCount(), 0);
    EXPECT_TRUE(m_window.enabled());
}

TEST_F(ProfileDialogTest, CreateStopsAtAnEmptyPrinterGrid)
{
    // With no printer rows, the create path stops at the guard message before asking for
    // confirmation or opening a dialog.
    m_db.execute(QStringLiteral("DELETE FROM tblPrinterInfo"));
    m_dmod->PrinterInfo->requery();
    MenuCreateProfileClick(m_owner.get(), *m_dmod, m_window, *m_service);

    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("No printers available to perform this action!"));
    EXPECT_EQ(m_dmod->Profiles->state(), Dataset::State::Browse);
    EXPECT_EQ(m_dmod->Profiles->recordCount(), 1);
    EXPECT_EQ(requestCount(), 0);
}

TEST_F(ProfileDialogTest, DeleteRemovesTheCurrentProfileAndUnlinksItsPrinters)
{
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Line B', 'second line')"));
    // Links every printer to 'Line B', so deleting it must clear the link on both.
    m_db.execute(QStringLiteral(
        "UPDATE tblPrinterInfo SET ProfileID = (SELECT ProfileID FROM tblProfiles WHERE ProfileName = 'Line B')"));
    m_dmod->Profiles->requery();
    m_dmod->PrinterInfo->requery();
    ASSERT_EQ(m_dmod->PrinterInfo->value(QStringLiteral("ProfileName")).toString(), QStringLiteral("Line B"));

    whenShown<TDeleteProfileForm>(m_owner.get(), [&](TDeleteProfileForm *form) {
        // Row 1 is 'Line B', the second profile inserted.
        form->DBGrid1->selectRow(1);
        EXPECT_EQ(m_dmod->Profiles->value(QStringLiteral("ProfileName")).toString(), QStringLiteral("Line B"));
        EXPECT_EQ(form->DBMemo1->toPlainText(), QStringLiteral("second line"));
        form->btnDelete->click();
        // Delete does not close the dialog; the grid drops to one row and the memo follows the new
        // current row, 'Line A'.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(form->DBMemo1->toPlainText(), QStringLiteral("first line"));
        form->close();
    });
    Delete1Click(m_owner.get(), *m_dmod);

    // The delete button asks nothing, unlike the grid's Ctrl+Delete key.
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(profileNames(), QStringList{QStringLiteral("Line A")});
    // Both printers now have a NULL ProfileID, and the printer dataset shows no profile name.
    EXPECT_TRUE(profileOf(0).isNull());
    EXPECT_TRUE(profileOf(1).isNull());
    EXPECT_TRUE(m_dmod->PrinterInfo->value(QStringLiteral("ProfileName")).toString().isEmpty());
}

TEST_F(ProfileDialogTest, DeleteWithNothingToDeleteAndNoPrinters)
{
    m_db.execute(QStringLiteral("DELETE FROM tblProfiles"));
    m_db.execute(QStringLiteral("DELETE FROM tblPrinterInfo"));
    m_dmod->Profiles->requery();
    m_dmod->PrinterInfo->requery();

    bool opened = false;
    whenShown<TDeleteProfileForm>(m_owner.get(), [&](TDeleteProfileForm *form) {
        opened = true;
        // Deleting with an empty table must neither show a prompt nor leave the dataset outside
        // Browse.
        form->btnDelete->click();
        form->close();
    });
    Delete1Click(m_owner.get(), *m_dmod);

    EXPECT_TRUE(opened);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_TRUE(profileNames().isEmpty());
    EXPECT_EQ(m_dmod->Profiles->state(), Dataset::State::Browse);
}

TEST_F(ProfileDialogTest, TheGridsDeleteKeyAsksFirst)
{
    whenShown<TDeleteProfileForm>(m_owner.get(), [&](TDeleteProfileForm *form) {
        m_prompter.answer(Prompter::Cancel);
        // Ctrl+Delete in the grid asks "Delete record?"; Cancel keeps the row and Ok deletes it,
        // so two prompts are shown in all.
        QTest::keyClick(form->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(m_prompter.lastText(), QStringLiteral("Delete record?"));
        EXPECT_EQ(m_dmod->Profiles->recordCount(), 1);
        m_prompter.answer(Prompter::Ok);
        QTest::keyClick(form->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(m_dmod->Profiles->recordCount(), 0);
        form->close();
    });
    Delete1Click(m_owner.get(), *m_dmod);
    EXPECT_EQ(m_prompter.shown().size(), 2);
    EXPECT_TRUE(profileNames().isEmpty());
}

TEST_F(ProfileDialogTest, ARenameInTheGridIsStoredWhenTheRowChanges)
{
    m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES ('Line B', '')"));
    m_dmod->Profiles->requery();

    whenShown<TDeleteProfileForm>(m_owner.get(), [&](TDeleteProfileForm *form) {
        DatasetModel *model = m_dmod->Profiles->model();
        // The column index is looked up by field name rather than assumed.
        const int name = model->column(QStringLiteral("ProfileName"));
        form->DBGrid1->selectRow(0);
        // A name in use is refused by the database and the grid keeps its row.
        model->setData(model->index(0, name), QStringLiteral("Line B"));
        // Moving to another row posts the pending edit, which is when the database checks the
        // name.
        form->DBGrid1->selectRow(1);
        ASSERT_EQ(m_prompter.shown().size(), 1);
        // The text is matched only on "duplicate values", the part taken from the database's error
        // message.
        EXPECT_TRUE(m_prompter.lastText().contains(QStringLiteral("duplicate values")))
            << m_prompter.lastText().toStdString();
        // After the refusal the grid stays on row 0 so the edit can be corrected.
        EXPECT_EQ(form->DBGrid1->currentIndex().row(), 0);
        // A free name goes in when the row changes.
        model->setData(model->index(0, name), QStringLiteral("Line C"));
        form->DBGrid1->selectRow(1);
        EXPECT_EQ(m_dmod->Profiles->state(), Dataset::State::Browse);
        form->close();
    });
    Delete1Click(m_owner.get(), *m_dmod);
    // 'Line C' keeps first place because it is the renamed 'Line A' row and the list is ordered by
    // ProfileID.
    EXPECT_EQ(profileNames(), (QStringList{QStringLiteral("Line C"), QStringLiteral("Line B")}));
}

TEST_F(ProfileDialogTest, EscapeInTheGridAbandonsTheEditAndNeverClosesTheDialog)
{
    bool openAfterEscapes = false;
    QString shownAfterEscape;
    whenShown<TDeleteProfileForm>(m_owner.get(), [&](TDeleteProfileForm *form) {
        QTableView *grid = form->DBGrid1;
        // The form must be the active window before key events sent to the grid reach its focused
        // widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        grid->setFocus();
        const QModelIndex cell = grid->currentIndex();
        // Escape while typing: the editor drops the text.
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *editor = qobject_cast<QLineEdit *>(form->focusWidget());
        // The first phase runs only if an editor opened; the second phase below reports a failure
        // instead.
        if (editor) {
            QTest::keyClicks(editor, QStringLiteral("Typed"));
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        EXPECT_EQ(cell.data().toString(), QStringLiteral("Line A"));
        // Escape after the name went into the row but before it was stored.
        QTest::keyClick(grid, Qt::Key_F2);
        editor = qobject_cast<QLineEdit *>(form->focusWidget());
        if (!editor) {
            ADD_FAILURE() << "F2 opened no editor";
            form->close();
            return;
        }
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Entered"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return hands the text to the row, which puts the dataset into Edit without storing it;
        // waitUntil polls until that happens.
        EXPECT_TRUE(waitUntil([&] { return m_dmod->Profiles->state() == Dataset::State::Edit; }));
        // The first Escape cancels the unstored edit, taking the dataset back to Browse and the
        // cell back to 'Line A'.
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_EQ(m_dmod->Profiles->state(), Dataset::State::Browse);
        shownAfterEscape = cell.data().toString();
        // A second Escape in Browse must not close the dialog.
        QTest::keyClick(grid, Qt::Key_Escape);
        openAfterEscapes = form->isVisible();
        form->close();
    });
    Delete1Click(m_owner.get(), *m_dmod);
    EXPECT_TRUE(openAfterEscapes);
    EXPECT_EQ(shownAfterEscape, QStringLiteral("Line A"));
    EXPECT_EQ(profileNames(), QStringList{QStringLiteral("Line A")});
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(ProfileDialogTest, TheGridsDeleteQuestionDefaultsToCancel)
{
    whenShown<TDeleteProfileForm>(m_owner.get(), [&](TDeleteProfileForm *form) {
        m_prompter.answer(Prompter::Cancel);
        QTest::keyClick(form->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        form->close();
    });
    Delete1Click(m_owner.get(), *m_dmod);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    // The grid's delete question must default to Cancel.
    EXPECT_EQ(m_prompter.shown().first().defaultButton, Prompter::Cancel);
}
