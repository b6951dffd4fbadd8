/*
 * Drives the address book form through its widgets as an operator would, and checks the results in
 * the form's dataset and in the tblAddrBook table, which is read directly by SQL. The fixture's
 * helpers seed rows straight into the table and then requery the dataset so the form sees them.
 * stored() reads the table back in insertion order, apart from the name order the grid shows.
 * fastEntry types one name and address and tabs round the form; several tests rely on that round
 * to store the entry and make the next blank one ready. Each test builds its own form on the
 * shared data module m_dmod, and several check that the prompter showed nothing.
 */
#include "EMailConfigFixture.h"

#include "DataLineEdit.h"
#include "frmAddrBook.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

namespace {
// Value pair compared by the defaulted ==, so whole vectors of entries can be compared in one
// EXPECT_EQ.
struct Entry {
    QString name;
    QString address;
    bool operator==(const Entry &) const = default;
};

// Lets gtest print an entry as "name <address>" in failure messages instead of as raw bytes.
std::ostream &operator<<(std::ostream &out, const Entry &e)
{
    return out << e.name.toStdString() << " <" << e.address.toStdString() << ">";
}

// Returns the first column the grid does not hide, or -1 when the model has no columns or every
// one is hidden; the tests read names through this column.
int shownColumn(const QTableView *grid)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            return c;
    return -1;
}
} // namespace

class AddrBookFormTest : public EMailConfigFixture
{
protected:
    // Reads the table itself, ordered by AddrID, so the result follows insertion order and not the
    // grid's name order; an empty table gives an empty vector.
    std::vector<Entry> stored() const
    {
        std::vector<Entry> out;
        for (const QSqlRecord &r :
             m_db.select(QStringLiteral("SELECT RecipName, RecipAddr FROM tblAddrBook ORDER BY AddrID")))
            out.push_back({r.value(0).toString(), r.value(1).toString()});
        return out;
    }

    // Inserts with bound parameters straight into the table, past the form's dataset, which knows
    // nothing of the row until reopenBook runs.
    void addEntry(const QString &name, const QString &address)
    {
        m_db.execute(QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES (?, ?)"), {name, address});
    }

    // Requeries the address book so that rows added by addEntry become visible; BookEOpts is
    // requeried only when it is already open.
    void reopenBook()
    {
        m_dmod->AddrBook->requery();
        if (m_dmod->BookEOpts->isOpen())
            m_dmod->BookEOpts->requery();
    }

    // Types an entry by the fast entry: name, Tab, address, Tab to Help, Tab back.
    void fastEntry(TAddrBookForm &form, const QString &name, const QString &address)
    {
        // Each step asserts where focus is, so a change to the tab order fails here, naming the
        // widget that got focus, rather than later with wrong data.
        ASSERT_EQ(QApplication::focusWidget(), form.RecipEdit);
        QTest::keyClicks(form.RecipEdit, name);
        tab(form.RecipEdit);
        ASSERT_EQ(QApplication::focusWidget(), form.AddrEdit);
        QTest::keyClicks(form.AddrEdit, address);
        // Leaving the address edit by Tab must land on Help, not on the grid or another button.
        tab(form.AddrEdit);
        ASSERT_EQ(QApplication::focusWidget(), form.btnHelp);
        // The round ends back in the name edit; the first test shows that by then, in Insert
        // state, the entry is stored and a new blank one is ready.
        tab(form.btnHelp);
        ASSERT_EQ(QApplication::focusWidget(), form.RecipEdit);
    }
};

TEST_F(AddrBookFormTest, FastEntryKeepsThreeEntriesAndDropsTheTrailingBlankOne)
{
    const std::vector<Entry> typed = {{QStringLiteral("Ann Ops"), QStringLiteral("ann@example.org")},
                                      {QStringLiteral("Bob Night"), QStringLiteral("bob@example.org")},
                                      {QStringLiteral("Cy Lab"), QStringLiteral("cy@example.org")}};
    {
        TAddrBookForm form(*m_dmod);
        ASSERT_TRUE(activate(&form));
        form.btnAdd->click();
        // btnAdd puts the dataset into Insert before the first round.
        EXPECT_EQ(m_dmod->AddrBook->state(), Dataset::State::Insert);
        for (const Entry &e : typed)
            fastEntry(form, e.name, e.address);
        // After the third entry a blank one is ready.
        EXPECT_EQ(m_dmod->AddrBook->state(), Dataset::State::Insert);
        EXPECT_TRUE(form.RecipEdit->text().isEmpty());
        // Checked while the form is still open, so each entry must have been stored by its own Tab
        // round and not by closing.
        EXPECT_EQ(stored(), typed);
    }
    // Checked after the form's destructor has run at the end of the inner scope: the trailing
    // blank insert was dropped without a prompt and the dataset went back to Browse.
    EXPECT_EQ(stored(), typed);
    EXPECT_EQ(m_dmod->AddrBook->state(), Dataset::State::Browse);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// The grid sorts by name regardless of case. With Bea stored first and Dan, amy and Cal typed
// after it, the grid must show amy, Bea, Cal, Dan, while stored() keeps the order Bea, Dan, amy,
// Cal.
TEST_F(AddrBookFormTest, EntriesAreShownInNameOrderAsTheyAreStored)
{
    addEntry(QStringLiteral("Bea"), QStringLiteral("bea@example.org"));
    reopenBook();
    TAddrBookForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    form.btnAdd->click();
    for (const char *name : {"Dan", "amy", "Cal"})
        fastEntry(form, QLatin1String(name), QLatin1String(name) + QStringLiteral("@example.org"));

    // Names in the grid, the blank entry the fast entry has ready left out.
    auto shownNames = [&form] {
        // Reads every row of the one shown column and skips empty names, which leaves out the
        // blank row of the pending insert.
        QStringList names;
        const int column = shownColumn(form.DBGrid1);
        for (int row = 0; row < form.DBGrid1->model()->rowCount(); ++row) {
            const QString name = form.DBGrid1->model()->index(row, column).data().toString();
            if (!name.isEmpty())
                names << name;
        }
        return names;
    };
    EXPECT_EQ(shownNames(), (QStringList{"amy", "Bea", "Cal", "Dan"}));

    // Renaming an entry moves it to its place by name.
    form.btnCancel->click();
    // The Cancel click above drops the pending blank insert, so locate searches only stored rows
    // and the change below starts from Browse.
    ASSERT_TRUE(m_dmod->AddrBook->locate(QStringLiteral("RecipName"), QStringLiteral("amy")));
    // Renaming through the dataset and posting it re-sorts the grid: "amy" was row 0, and "Eve"
    // now sorts last.
    m_dmod->AddrBook->setValue(QStringLiteral("RecipName"), QStringLiteral("Eve"));
    m_dmod->AddrBook->post();
    EXPECT_EQ(shownNames(), (QStringList{"Bea", "Cal", "Dan", "Eve"}));
    EXPECT_EQ(m_dmod->AddrBook->value(QStringLiteral("RecipName")).toString(), QStringLiteral("Eve"));
    // The grid's current row follows the renamed record to its new place, row 3 of four.
    EXPECT_EQ(form.DBGrid1->currentIndex().row(), 3);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// Six Tabs from the name edit go round the three stops twice, address, Help, name, and again; the
// grid and the other buttons are not reached.
TEST_F(AddrBookFormTest, TabRoundGoesThroughTheEditsAndHelpOnly)
{
    TAddrBookForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    form.RecipEdit->setFocus();
    QList<QWidget *> visited;
    for (int i = 0; i < 6; ++i) {
        tab(QApplication::focusWidget());
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, (QList<QWidget *>{form.AddrEdit, form.btnHelp, form.RecipEdit, form.AddrEdit, form.btnHelp,
                                         form.RecipEdit}));
    // Browsing: Tab back into the name edit starts nothing.
    EXPECT_EQ(m_dmod->AddrBook->state(), Dataset::State::Browse);
}

// In each case a fresh form starts an insert, gets text typed without any Tab round, and is
// destroyed. Only the case with both a name and an address adds a row, and every case leaves the
// dataset in Browse.
TEST_F(AddrBookFormTest, ClosingKeepsOnlyCompleteEntries)
{
    const struct {
        const char *name;
        const char *address;
        bool kept;
    } cases[] = {
        {"Dee", "dee@example.org", true},
        {"Half Filled", "", false},
        {"", "nobody@example.org", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        // Counted per case, since rows kept by earlier cases stay in the table.
        const size_t before = stored().size();
        {
            TAddrBookForm form(*m_dmod);
            ASSERT_TRUE(activate(&form));
            form.btnAdd->click();
            QTest::keyClicks(form.RecipEdit, QString::fromLatin1(c.name));
            QTest::keyClicks(form.AddrEdit, QString::fromLatin1(c.address));
        }
        // The streamed name and address label which case failed.
        EXPECT_EQ(stored().size(), before + (c.kept ? 1 : 0)) << c.name << "/" << c.address;
        EXPECT_EQ(m_dmod->AddrBook->state(), Dataset::State::Browse);
    }
    // The one kept row is the last in AddrID order and holds both fields as typed.
    EXPECT_EQ(stored().back(), (Entry{QStringLiteral("Dee"), QStringLiteral("dee@example.org")}));
}

// The form is not activated here, so the grid must already show the requeried rows when the form
// is built.
TEST_F(AddrBookFormTest, GridShowsNamesOnlyUnderItsTitle)
{
    addEntry(QStringLiteral("Zed"), QStringLiteral("zed@example.org"));
    addEntry(QStringLiteral("Amy"), QStringLiteral("amy@example.org"));
    reopenBook();
    TAddrBookForm form(*m_dmod);
    QAbstractItemModel *model = form.DBGrid1->model();
    int shown = -1;
    // Exactly one column may be visible; a second visible column trips the EXPECT below with its
    // message.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!form.DBGrid1->isColumnHidden(c)) {
            EXPECT_EQ(shown, -1) << "more than one column shown";
            shown = c;
        }
    ASSERT_GE(shown, 0);
    EXPECT_EQ(model->headerData(shown, Qt::Horizontal).toString(), QStringLiteral("Recipient Name"));
    // Rows come sorted by name although Zed was inserted before Amy.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, shown).data().toString(), QStringLiteral("Amy"));
    EXPECT_EQ(model->index(1, shown).data().toString(), QStringLiteral("Zed"));
    // The grid is read-only, so edits go through RecipEdit and AddrEdit.
    EXPECT_EQ(form.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Typing into the first row's address puts the dataset into Edit. Clicking the second row must
// post that change before moving, so the table holds the new address while the form shows Bea.
TEST_F(AddrBookFormTest, PickingAnotherRowStoresTheChangedEntry)
{
    addEntry(QStringLiteral("Amy"), QStringLiteral("amy@example.org"));
    addEntry(QStringLiteral("Bea"), QStringLiteral("bea@example.org"));
    reopenBook();
    TAddrBookForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    EXPECT_EQ(form.RecipEdit->text(), QStringLiteral("Amy"));
    form.AddrEdit->setFocus();
    // Selecting everything first makes the typed text replace the old address instead of joining
    // it.
    form.AddrEdit->selectAll();
    QTest::keyClicks(form.AddrEdit, QStringLiteral("amy@ops.example.org"));
    EXPECT_EQ(m_dmod->AddrBook->state(), Dataset::State::Edit);

    const QModelIndex bea = form.DBGrid1->model()->index(1, shownColumn(form.DBGrid1));
    // Clicks the centre of Bea's cell in the viewport, as a mouse would, rather than setting the
    // current index in code.
    QTest::mouseClick(form.DBGrid1->viewport(), Qt::LeftButton, {}, form.DBGrid1->visualRect(bea).center());

    EXPECT_EQ(form.RecipEdit->text(), QStringLiteral("Bea"));
    EXPECT_EQ(m_dmod->AddrBook->state(), Dataset::State::Browse);
    EXPECT_EQ(stored().front(), (Entry{QStringLiteral("Amy"), QStringLiteral("amy@ops.example.org")}));
}

// Runs the same change twice, ending it once with the Cancel button and once with Escape in the
// name edit.
TEST_F(AddrBookFormTest, CancelEditAndEscapeDiscardTheChange)
{
    addEntry(QStringLiteral("Amy"), QStringLiteral("amy@example.org"));
    reopenBook();
    for (bool byEscape : {false, true}) {
        TAddrBookForm form(*m_dmod);
        ASSERT_TRUE(activate(&form));
        form.RecipEdit->setFocus();
        // Typing alone is enough to switch the dataset from Browse to Edit.
        QTest::keyClicks(form.RecipEdit, QStringLiteral(" Changed"));
        ASSERT_EQ(m_dmod->AddrBook->state(), Dataset::State::Edit);
        if (byEscape)
            QTest::keyClick(form.RecipEdit, Qt::Key_Escape);
        else
            form.btnCancel->click();
        // Escape must not close the form; the streamed flag tells which ending failed.
        EXPECT_TRUE(form.isVisible()) << byEscape;
        EXPECT_EQ(m_dmod->AddrBook->state(), Dataset::State::Browse);
        EXPECT_EQ(form.RecipEdit->text(), QStringLiteral("Amy"));
        EXPECT_EQ(QApplication::focusWidget(), form.RecipEdit);
    }
    // Neither ending reached the table.
    EXPECT_EQ(stored(), (std::vector<Entry>{{QStringLiteral("Amy"), QStringLiteral("amy@example.org")}}));
}

// Deletes the current row, Amy, which is first by name, and expects the recipient list BookEOpts
// to be reset at least once.
TEST_F(AddrBookFormTest, DeleteRemovesTheEntryAndRereadsTheRecipients)
{
    addEntry(QStringLiteral("Amy"), QStringLiteral("amy@example.org"));
    addEntry(QStringLiteral("Bea"), QStringLiteral("bea@example.org"));
    reopenBook();
    // The spy is set up before the form is built.
    QSignalSpy reread(m_dmod->BookEOpts, &Dataset::rowsReset);
    TAddrBookForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    form.btnDelete->click();
    EXPECT_EQ(stored(), (std::vector<Entry>{{QStringLiteral("Bea"), QStringLiteral("bea@example.org")}}));
    EXPECT_GE(reread.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), form.RecipEdit);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// On an empty book the delete fails in the data layer; the form shows that error once through the
// prompter, as an Error with text, and stays open.
TEST_F(AddrBookFormTest, DeleteOnAnEmptyBookShowsTheDataLayersError)
{
    TAddrBookForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    ASSERT_TRUE(m_dmod->AddrBook->isEmpty());
    form.btnDelete->click();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Error);
    EXPECT_FALSE(m_prompter.shown()[0].text.isEmpty());
    EXPECT_TRUE(form.isVisible());
}

// The second pass adds a row before building its form, so the empty book and a book with entries
// are both checked against one fixture.
TEST_F(AddrBookFormTest, OpensWithTheCursorInTheNameEdit)
{
    // With an empty book and with entries: the fast entry starts at the name.
    for (bool withEntries : {false, true}) {
        // Labels failures with the pass they come from.
        SCOPED_TRACE(withEntries);
        if (withEntries) {
            addEntry(QStringLiteral("Ann Ops"), QStringLiteral("ann@example.org"));
            reopenBook();
        }
        TAddrBookForm form(*m_dmod);
        ASSERT_TRUE(activate(&form));
        EXPECT_EQ(QApplication::focusWidget(), form.RecipEdit);
    }
}
