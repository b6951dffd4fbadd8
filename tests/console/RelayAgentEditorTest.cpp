/*
 * Exercises the relay agent editor through its widgets against a temporary database seeded with
 * two agents, comparing the stored table rather than the grid after each action. The fixture
 * creates the data module, then the form on it, shows the form and waits for it to be exposed;
 * teardown releases them in reverse order. Typing puts the agent dataset into Edit or Insert, Done
 * or a move to another row posts, and Cancel or Escape discards, which the tests check through the
 * dataset state, the error prompts the scripted prompter records and the rows read back. A derived
 * fixture adds an exact duplicate row to show that edits and removals touch only the chosen one of
 * two identical rows.
 */
#include "Application.h"
#include "Dataset.h"
#include "HelpRecorder.h"
#include "RelayAgentGridModel.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmRelayAgent.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// One stored agent: four address bytes, port and description; defaulted equality lets lists of
// rows be compared with EXPECT_EQ and counted with QList::count.
struct AgentRow {
    int b1, b2, b3, b4, port;
    QString description;
    bool operator==(const AgentRow &) const = default;
};

std::ostream &operator<<(std::ostream &out, const AgentRow &row)
{
    return out << row.b1 << '.' << row.b2 << '.' << row.b3 << '.' << row.b4 << ':' << row.port << ' '
               << row.description.toStdString();
}

class RelayAgentEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        addRow({10, 0, 0, 1, 4000, "first"});
        addRow({10, 0, 0, 2, 4001, "second"});
        // The seed rows go in before the data module and form exist, so the form's first view
        // already includes them.
        m_dmod = m_db.createDMod();
        m_form = std::make_unique<TRelayAgentForm>(*m_dmod);
        m_form->show();
        // Tests that type or click need the window shown and exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void TearDown() override
    {
        // The form was built on *m_dmod, so it is released before the data module.
        m_form.reset();
        m_dmod.reset();
    }

    void addRow(const AgentRow &row)
    {
        m_db.execute(QStringLiteral("INSERT INTO tblRelayAgents (Byte1, Byte2, Byte3, Byte4, Port, Description) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {row.b1, row.b2, row.b3, row.b4, row.port, row.description});
    }

    QList<AgentRow> storedRows() const
    {
        QList<AgentRow> rows;
        for (const QSqlRecord &r :
             m_db.select(QStringLiteral("SELECT Byte1, Byte2, Byte3, Byte4, Port, Description FROM tblRelayAgents "
                                        "ORDER BY Byte1, Byte2, Byte3, Byte4, Port")))
            rows.append({r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt(),
                         r.value(4).toInt(), r.value(5).toString()});
        return rows;
    }

    // Replaces the whole text by keystrokes, so the form receives the change as typing, which is
    // what moves the dataset into Edit or Insert.
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // The dataset behind the grid and the edits; tests read its state and record number to see
    // what is pending.
    Dataset &agents() const { return *m_dmod->RelayAgentQuery; }

    ScriptedPrompter m_prompter;
    TempSettings m_settings;
    TempDatabase m_db;
    // Records the help topics shown for the form's help context; the help test compares the list.
    HelpRecorder m_help{TRelayAgentForm::HelpContext};
    std::unique_ptr<TDMod> m_dmod;
    std::unique_ptr<TRelayAgentForm> m_form;
};

// The two rows SetUp inserts, in storedRows order.
const QList<AgentRow> SeedRows = {{10, 0, 0, 1, 4000, "first"}, {10, 0, 0, 2, 4001, "second"}};

TEST_F(RelayAgentEditor, ShowsTheAgentsAndTheCurrentRow)
{
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Relay Agents"));
    QHeaderView *header = m_form->DBGrid1->horizontalHeader();
    QStringList titles;
    // Walks sections in visual order and skips hidden ones, so titles lists only the columns a
    // user sees, left to right.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (!header->isSectionHidden(section))
            titles << m_form->DBGrid1->model()->headerData(section, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titles, QStringList({"IP Address", "Port", "Description"}));
    EXPECT_EQ(m_form->DBGrid1->model()->rowCount(), 2);
    // The grid is read-only; changes go through the edits below it.
    EXPECT_EQ(m_form->DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);

    const QList<QLineEdit *> edits = {m_form->Byte1Edit, m_form->Byte2Edit, m_form->Byte3Edit,
                                      m_form->Byte4Edit, m_form->PortEdit,  m_form->DescEdit};
    QStringList texts;
    for (QLineEdit *edit : edits)
        texts << edit->text();
    // The edits show the first row, current as soon as the form opens.
    EXPECT_EQ(texts, QStringList({"10", "0", "0", "1", "4000", "first"}));

    // Selecting a grid row moves the dataset cursor, and the edits follow it.
    m_form->DBGrid1->selectRow(1);
    EXPECT_EQ(agents().recNo(), 1);
    EXPECT_EQ(m_form->Byte4Edit->text(), QStringLiteral("2"));
    EXPECT_EQ(m_form->DescEdit->text(), QStringLiteral("second"));

    const QList<QPushButton *> buttons = {m_form->btnAdd, m_form->btnRemove, m_form->btnCancel, m_form->btnDone,
                                          m_form->btnHelp};
    QStringList captions;
    for (QPushButton *button : buttons)
        captions << button->text();
    EXPECT_EQ(captions, QStringList({"&Add", "&Remove", "&Cancel", "&Done", "Help"}));
}

TEST_F(RelayAgentEditor, TabOrderRunsFromGridToHelp)
{
    const QList<QWidget *> expected = {m_form->DBGrid1,   m_form->Byte1Edit, m_form->Byte2Edit, m_form->Byte3Edit,
                                       m_form->Byte4Edit, m_form->PortEdit,  m_form->DescEdit,  m_form->btnAdd,
                                       m_form->btnRemove, m_form->btnCancel, m_form->btnDone,   m_form->btnHelp};
    // Collects only the listed widgets in the order the focus chain visits them; other focusable
    // widgets in between are skipped, and the walk stops on returning to the grid or once all
    // twelve are found.
    QList<QWidget *> chain;
    QWidget *widget = m_form->DBGrid1;
    do {
        if (expected.contains(widget))
            chain << widget;
        widget = widget->nextInFocusChain();
    } while (widget != m_form->DBGrid1 && chain.size() < expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(RelayAgentEditor, AddThenDoneStoresTheNewAgent)
{
    QTest::mouseClick(m_form->btnAdd, Qt::LeftButton);
    // Add opens an insert with empty edits and focus on the first byte, but nothing is written
    // until the row is posted.
    EXPECT_EQ(agents().state(), Dataset::State::Insert);
    EXPECT_EQ(m_form->focusWidget(), m_form->Byte1Edit);
    EXPECT_TRUE(m_form->Byte1Edit->text().isEmpty());
    EXPECT_TRUE(m_form->DescEdit->text().isEmpty());
    EXPECT_EQ(storedRows(), SeedRows);

    QTest::keyClicks(m_form->Byte1Edit, "192");
    QTest::keyClicks(m_form->Byte2Edit, "168");
    QTest::keyClicks(m_form->Byte3Edit, "1");
    QTest::keyClicks(m_form->Byte4Edit, "300"); // octets are not limited to 255
    QTest::keyClicks(m_form->PortEdit, "5000");
    QTest::keyClicks(m_form->DescEdit, "Lab B");
    QTest::mouseClick(m_form->btnDone, Qt::LeftButton);

    // Streams the last prompt text on failure, so an unexpected error box shows its message.
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
    EXPECT_EQ(m_form->result(), QDialog::Accepted);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(agents().state(), Dataset::State::Browse);
    QList<AgentRow> expected = SeedRows;
    expected.append({192, 168, 1, 300, 5000, "Lab B"});
    EXPECT_EQ(storedRows(), expected);
}

TEST_F(RelayAgentEditor, RemoveDeletesTheCurrentRowAtOnce)
{
    m_form->DBGrid1->selectRow(1);
    // Removal is written at once with no confirmation prompt, and the form stays open.
    QTest::mouseClick(m_form->btnRemove, Qt::LeftButton);
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
    EXPECT_EQ(storedRows(), QList<AgentRow>({SeedRows[0]}));
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(m_form->DBGrid1->model()->rowCount(), 1);
}

TEST_F(RelayAgentEditor, CancelDiscardsTheEdit)
{
    QTest::keyClicks(m_form->PortEdit, "9");
    QTest::keyClicks(m_form->DescEdit, " changed");
    // Typing into the edits of an existing row puts the dataset into Edit without any button.
    EXPECT_EQ(agents().state(), Dataset::State::Edit);
    QTest::mouseClick(m_form->btnCancel, Qt::LeftButton);

    EXPECT_EQ(m_form->result(), QDialog::Rejected);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(agents().state(), Dataset::State::Browse);
    // Cancel restores the edit to the stored port.
    EXPECT_EQ(m_form->PortEdit->text(), QStringLiteral("4000"));
    EXPECT_EQ(storedRows(), SeedRows);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(RelayAgentEditor, EscapeDiscardsAPendingNewRow)
{
    QTest::mouseClick(m_form->btnAdd, Qt::LeftButton);
    QTest::keyClicks(m_form->Byte1Edit, "7");
    // Escape both cancels the pending insert and closes the form; the record count shows that no
    // leftover row remains.
    QTest::keyClick(m_form->Byte1Edit, Qt::Key_Escape);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(agents().state(), Dataset::State::Browse);
    EXPECT_EQ(agents().recordCount(), 2);
    EXPECT_EQ(storedRows(), SeedRows);
}

// One bad-input scenario: the edit is named by a pointer to member so that the case applies to the
// live form, and adding chooses an insert over an edit of row 0.
struct BadValueCase {
    const char *name;
    QLineEdit *TRelayAgentForm::*edit;
    bool adding;
    const char *typed;
    const char *error;
};

TEST_F(RelayAgentEditor, DoneWithABadValueShowsTheErrorAndKeepsTheRowPending)
{
    // The third case exceeds the small integer range its message names, -32768 to 32767, although
    // 300 is accepted as an octet elsewhere.
    const QList<BadValueCase> cases = {
        {"letters in an octet", &TRelayAgentForm::Byte2Edit, false, "ab", "'ab' is not a valid integer value"},
        {"letters in the port", &TRelayAgentForm::PortEdit, false, "40x", "'40x' is not a valid integer value"},
        {"octet beyond a small integer", &TRelayAgentForm::Byte1Edit, false, "40000",
         "40000 is not a valid value for field 'Byte1'. The allowed range is -32768 to 32767"},
        {"letters in a new row", &TRelayAgentForm::Byte3Edit, true, "x1", "'x1' is not a valid integer value"},
    };
    for (const BadValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.clear();
        // Result -1 matches neither Accepted nor Rejected, so a Done that closed the dialog would
        // show; the form is shown again because the previous case's Cancel hid it.
        m_form->setResult(-1);
        m_form->show();
        if (c.adding)
            QTest::mouseClick(m_form->btnAdd, Qt::LeftButton);
        const Dataset::State pending = c.adding ? Dataset::State::Insert : Dataset::State::Edit;
        retype(m_form.get()->*c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(agents().state(), pending);

        // A refused Done changes nothing: one error box, the form open with its result unchanged,
        // the row still pending with the typed text, and the table untouched.
        QTest::mouseClick(m_form->btnDone, Qt::LeftButton);
        ASSERT_EQ(m_prompter.shown().size(), 1);
        EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
        EXPECT_EQ(m_prompter.lastText(), QString::fromLatin1(c.error));
        EXPECT_TRUE(m_form->isVisible());
        EXPECT_EQ(m_form->result(), -1);
        EXPECT_EQ(agents().state(), pending);
        EXPECT_EQ((m_form.get()->*c.edit)->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(storedRows(), SeedRows);

        // Cancel returns to Browse so the next case starts from the stored rows.
        QTest::mouseClick(m_form->btnCancel, Qt::LeftButton);
        EXPECT_EQ(agents().state(), Dataset::State::Browse);
    }
}

TEST_F(RelayAgentEditor, FixingTheBadValueThenDoneStoresIt)
{
    retype(m_form->Byte2Edit, "ab");
    QTest::mouseClick(m_form->btnDone, Qt::LeftButton);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    retype(m_form->Byte2Edit, "5");
    QTest::mouseClick(m_form->btnDone, Qt::LeftButton);
    // The corrected Done adds no second box, so the count stays at the first error's one.
    EXPECT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_form->result(), QDialog::Accepted);
    EXPECT_EQ(storedRows(), QList<AgentRow>({SeedRows[1], {10, 5, 0, 1, 4000, "first"}}));
}

TEST_F(RelayAgentEditor, ChoosingAnotherRowStoresThePendingEdit)
{
    retype(m_form->DescEdit, "renamed");
    // Moving to another row posts the pending description before the cursor moves.
    m_form->DBGrid1->selectRow(1);
    EXPECT_EQ(agents().state(), Dataset::State::Browse);
    EXPECT_EQ(m_form->DescEdit->text(), QStringLiteral("second"));
    EXPECT_EQ(storedRows(), QList<AgentRow>({{10, 0, 0, 1, 4000, "renamed"}, SeedRows[1]}));

    retype(m_form->PortEdit, "p");
    // With an invalid port the move is refused: an error box appears, the dataset stays in Edit on
    // record 1 and the grid's current row stays put.
    m_form->DBGrid1->selectRow(0);
    EXPECT_EQ(m_prompter.lastText(), QStringLiteral("'p' is not a valid integer value"));
    EXPECT_EQ(agents().state(), Dataset::State::Edit);
    EXPECT_EQ(agents().recNo(), 1);
    EXPECT_EQ(m_form->DBGrid1->currentIndex().row(), 1);
}

TEST_F(RelayAgentEditor, AgentsAddedOneAfterAnotherReadInAddressOrderWhenReopened)
{
    // Each Add stores the row before and starts the next at the cursor.
    for (const char *last : {"100", "101", "102", "103", "104", "105"}) {
        QTest::mouseClick(m_form->btnAdd, Qt::LeftButton);
        QTest::keyClicks(m_form->Byte1Edit, "10");
        QTest::keyClicks(m_form->Byte2Edit, "0");
        QTest::keyClicks(m_form->Byte3Edit, "0");
        QTest::keyClicks(m_form->Byte4Edit, last);
        QTest::keyClicks(m_form->PortEdit, "4100");
    }
    QTest::mouseClick(m_form->btnDone, Qt::LeftButton);
    ASSERT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
    // Six added rows plus the two seeds.
    ASSERT_EQ(storedRows().size(), 8);

    // A new form on the same data module reads the table again.
    m_form = std::make_unique<TRelayAgentForm>(*m_dmod);
    m_form->show();
    const QAbstractItemModel *grid = m_form->DBGrid1->model();
    const int column = static_cast<const RelayAgentGridModel *>(grid)->sectionOf(QStringLiteral("IpAddr"));
    QStringList shown;
    for (int row = 0; row < grid->rowCount(); ++row)
        shown << grid->index(row, column).data().toString();
    EXPECT_EQ(shown, QStringList({"10.0.0.1", "10.0.0.2", "10.0.0.100", "10.0.0.101", "10.0.0.102", "10.0.0.103",
                                  "10.0.0.104", "10.0.0.105"}));
    EXPECT_EQ(m_form->Byte4Edit->text(), QStringLiteral("1"));
}

// Twins: rows that agree in every value the grid shows.
class RelayAgentTwins : public RelayAgentEditor
{
protected:
    void SetUp() override
    {
        // The twin goes in before the base SetUp seeds its rows, giving three rows of which two
        // are identical.
        addRow(Twin);
        RelayAgentEditor::SetUp();
        ASSERT_EQ(agents().recordCount(), 3);
    }
    static inline const AgentRow Twin = {10, 0, 0, 1, 4000, "first"};
};

TEST_F(RelayAgentTwins, RemoveTakesOnlyTheChosenTwin)
{
    // Row 1 is one of the two identical rows, as its description confirms.
    m_form->DBGrid1->selectRow(1);
    ASSERT_EQ(m_form->DescEdit->text(), QStringLiteral("first"));
    QTest::mouseClick(m_form->btnRemove, Qt::LeftButton);
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
    // One twin remains beside the second seed row.
    EXPECT_EQ(storedRows(), QList<AgentRow>({Twin, SeedRows[1]}));
    EXPECT_EQ(m_form->DBGrid1->model()->rowCount(), 2);
}

TEST_F(RelayAgentTwins, AnEditChangesOnlyTheChosenTwin)
{
    m_form->DBGrid1->selectRow(1);
    retype(m_form->DescEdit, "east");
    QTest::mouseClick(m_form->btnDone, Qt::LeftButton);
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << m_prompter.lastText().toStdString();
    const QList<AgentRow> stored = storedRows();
    ASSERT_EQ(stored.size(), 3);
    // Counting shows that exactly one twin changed without depending on which of the two sorts
    // first.
    EXPECT_EQ(stored.count(Twin), 1);
    EXPECT_EQ(stored.count(AgentRow{10, 0, 0, 1, 4000, "east"}), 1);
    EXPECT_EQ(stored.count(SeedRows[1]), 1);
}

TEST_F(RelayAgentTwins, AnAgentAddedAsATwinCanBeEditedAndRemovedOnItsOwn)
{
    QTest::mouseClick(m_form->btnAdd, Qt::LeftButton);
    const QList<QPair<QLineEdit *, const char *>> typed = {{m_form->Byte1Edit, "10"},  {m_form->Byte2Edit, "0"},
                                                           {m_form->Byte3Edit, "0"},   {m_form->Byte4Edit, "2"},
                                                           {m_form->PortEdit, "4001"}, {m_form->DescEdit, "second"}};
    for (const auto &[edit, text] : typed)
        QTest::keyClicks(edit, QLatin1String(text));
    // Calls the Done handler directly through Application::guarded, which must report success; the
    // new row is a second copy of the second seed row.
    ASSERT_TRUE(Application::guarded([this] { m_form->btnDoneClick(); }));
    ASSERT_EQ(storedRows().count(SeedRows[1]), 2);

    // The new row, still current, is the one edited and then removed.
    agents().edit();
    // The edit goes through the dataset itself and changes only the new row's port, leaving the
    // original copy.
    agents().setValue(QStringLiteral("Port"), 4002);
    agents().post();
    EXPECT_EQ(storedRows().count(SeedRows[1]), 1);
    EXPECT_EQ(storedRows().count(AgentRow{10, 0, 0, 2, 4002, "second"}), 1);
    agents().remove();
    // Removing the current row takes the edited copy, leaving the two first rows and the untouched
    // second seed.
    EXPECT_EQ(storedRows(), QList<AgentRow>({Twin, Twin, SeedRows[1]}));
}

TEST_F(RelayAgentEditor, HelpShowsContext25)
{
    m_form->activateWindow();
    // F1 reaches the form only once its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    QTest::mouseClick(m_form->btnHelp, Qt::LeftButton);
    QTest::keyClick(m_form->DBGrid1, Qt::Key_F1);
    // The Help button and F1 on the grid both open the same topic.
    EXPECT_EQ(m_help.shown, QStringList({"topic25.html", "topic25.html"}));
}

TEST_F(RelayAgentEditor, MenuCommandShowsItsOwnEditorModallyAndFreesIt)
{
    // The global points at the fixture's form, which the menu command must not reuse.
    TRelayAgentForm *const longLived = RelayAgentForm;
    ASSERT_EQ(longLived, m_form.get());
    QWidget owner;
    QPointer<TRelayAgentForm> shown;
    bool ownInstance = false;
    bool wasModal = false;
    // Runs inside the menu command's modal loop: records whether a separate instance parented to
    // owner is the active modal widget, then cancels it so that the command returns.
    QTimer::singleShot(0, [&]() {
        shown = RelayAgentForm;
        ownInstance = shown && shown != longLived && shown->parentWidget() == &owner;
        wasModal = QApplication::activeModalWidget() == shown.data();
        if (shown)
            QTest::mouseClick(shown->btnCancel, Qt::LeftButton);
    });
    MainMenuRelayAgentClick(&owner, *m_dmod);

    EXPECT_TRUE(ownInstance);
    EXPECT_TRUE(wasModal);
    // The QPointer is null once that instance is deleted, and the global points at the fixture's
    // form again.
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(RelayAgentForm, longLived);
}

}
