/*
 * Tests Dataset, a cursor over rows read from one table or from a parameterised query, and the
 * DatasetModel it exposes to Qt views. Each test gets a fresh fixture file loaded with people,
 * pets and triggers that log the columns each UPDATE names. The tests configure a dataset (table
 * or query, master link, extra fields), open it, and drive it through moves, edits, post, cancel,
 * remove, requery and refreshRow. Each result is checked three ways: through the cursor, through
 * the file over the fixture connection, and through signals caught by QSignalSpy. A second
 * connection on the same file plays another program writing concurrently.
 */
#include "Database.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "EmptyDatabaseFile.h"

#include <QDataWidgetMapper>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// People and their pets; triggers log every column an UPDATE names, so a test
// sees exactly which fields a store wrote.
const char *const FixtureSql = R"(
CREATE TABLE people (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE, city TEXT, age INTEGER,
                     active BOOLEAN NOT NULL DEFAULT 1, note TEXT DEFAULT 'none');
CREATE TABLE written (col TEXT);
CREATE TRIGGER w_name AFTER UPDATE OF name ON people BEGIN INSERT INTO written VALUES ('name'); END;
CREATE TRIGGER w_city AFTER UPDATE OF city ON people BEGIN INSERT INTO written VALUES ('city'); END;
CREATE TRIGGER w_age AFTER UPDATE OF age ON people BEGIN INSERT INTO written VALUES ('age'); END;
CREATE TRIGGER w_active AFTER UPDATE OF active ON people BEGIN INSERT INTO written VALUES ('active'); END;
CREATE TRIGGER w_note AFTER UPDATE OF note ON people BEGIN INSERT INTO written VALUES ('note'); END;
CREATE TABLE pets (petid INTEGER PRIMARY KEY, owner INTEGER, pet TEXT);
INSERT INTO people (name, city, age) VALUES ('bob', 'Paris', 10);
INSERT INTO people (name, city, age) VALUES ('Alice', 'Oslo', 9);
INSERT INTO people (name, city, age) VALUES ('carol', 'Paris', NULL);
INSERT INTO people (name, city, age) VALUES ('Dave', 'Rome', 100);
INSERT INTO people (name, city, age) VALUES ('erin', 'Oslo', 9);
INSERT INTO pets (owner, pet) VALUES (1, 'cat');
INSERT INTO pets (owner, pet) VALUES (1, 'dog');
INSERT INTO pets (owner, pet) VALUES (2, 'fish');
)";

// Builds the file and connection per test; m_file is declared before m_db, so the file object is
// constructed first and destroyed after the connection.
class DatasetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against a
        // file that could not be created.
        ASSERT_TRUE(m_file.isValid());
        m_db.open(m_file.path());
        // The script is plain ASCII, so Latin-1 decoding gives it unchanged; after this the people
        // ids run 1 to 5 in insert order and the pets belong to owners 1, 1 and 2.
        m_db.executeScript(QString::fromLatin1(FixtureSql));
    }

    // A second connection, as another program would change the file.
    void otherConnection(const QString &sql, const QVariantList &params = {})
    {
        // The name differs from the fixture's, so this is a separate connection; closing it before
        // returning keeps no second handle open while the test reads on.
        Database other(QStringLiteral("other"));
        other.open(m_file.path());
        other.execute(sql, params);
        other.close();
    }

    // Returns the logged column names in insert order; tests empty the log right before the step
    // they inspect, since the fixture rows and other connections also fire the triggers.
    QStringList written()
    {
        QStringList cols;
        for (const QSqlRecord &r : m_db.select(QStringLiteral("SELECT col FROM written")))
            cols << r.value(0).toString();
        return cols;
    }

    // Reads every visible row by index without moving the cursor, so it can be called between
    // steps without disturbing recNo; with a filter on, recordCount and the row indexes cover only
    // rows that pass it.
    QStringList column(Dataset &ds, const QString &field)
    {
        QStringList out;
        for (int i = 0; i < ds.recordCount(); ++i)
            out << ds.value(i, field).toString();
        return out;
    }

    // Descriptors this process holds on the fixture file: a connection that
    // failed to close keeps its own.
    int descriptorsOnFile() const
    {
        // Resolving symlinks makes the path comparable to what the /proc links point to; this
        // check works only where /proc/self/fd exists.
        const QString target = QFileInfo(m_file.path()).canonicalFilePath();
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        // QDir::System is included so that broken links, such as those to sockets or pipes, are
        // listed too; skipping them would not change the count, but the listing stays complete.
        for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
                ++count;
        return count;
    }

    EmptyDatabaseFile m_file{QStringLiteral("fixture.mdb")};
    Database m_db{QStringLiteral("fixture")};
};

TEST_F(DatasetTest, StoresOnlyTheChangedFields)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    people.open();
    // Puts the cursor on the row with id 1.
    ASSERT_TRUE(people.locate(QStringLiteral("name"), QStringLiteral("bob")));

    // Someone else renames bob meanwhile; our store of the city must not undo it.
    otherConnection(QStringLiteral("UPDATE people SET name = 'robert' WHERE id = 1"));
    // The rename above fired the name trigger; clearing the log here leaves only what our own
    // store writes.
    m_db.execute(QStringLiteral("DELETE FROM written"));

    people.setValue(QStringLiteral("city"), QStringLiteral("Lyon"));
    // Setting a field to the value it already holds must not mark it for writing, or the UPDATE
    // would name age and the log would show it.
    people.setValue(QStringLiteral("age"), 10); // the value it has: not a change
    // setValue alone moves a browsing dataset into Edit; no explicit edit() call is needed.
    EXPECT_EQ(people.state(), Dataset::State::Edit);
    EXPECT_TRUE(people.isModified());
    people.post();
    EXPECT_EQ(people.state(), Dataset::State::Browse);

    // Only city in the log shows that the UPDATE left name out, which is why the other
    // connection's rename survives below.
    EXPECT_EQ(written(), QStringList{QStringLiteral("city")});
    const auto row = m_db.select(QStringLiteral("SELECT name, city, age FROM people WHERE id = 1")).first();
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("robert"));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("Lyon"));
    EXPECT_EQ(row.value(2).toInt(), 10);

    // An edit that changes nothing writes nothing.
    m_db.execute(QStringLiteral("DELETE FROM written"));
    // edit() followed straight by post() must not issue an UPDATE listing every column.
    people.edit();
    people.post();
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(DatasetTest, InsertWritesTheSetFieldsAndReadsBackKeyAndDefaults)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    people.open();
    // The fixture holds five people, so before is 5 and the new row lands at index 5.
    const int before = people.recordCount();
    people.append();
    EXPECT_EQ(people.state(), Dataset::State::Insert);
    people.setValue(QStringLiteral("name"), QStringLiteral("frank"));
    people.post();
    EXPECT_EQ(people.recordCount(), before + 1);
    EXPECT_EQ(people.recNo(), before);
    // AUTOINCREMENT gives 6 after ids 1 to 5; the dataset has to read the row back after the
    // INSERT to know it.
    EXPECT_EQ(people.value(QStringLiteral("id")).toInt(), 6);
    EXPECT_EQ(people.value(QStringLiteral("note")).toString(), QStringLiteral("none")); // not written as NULL
    // The read-back value is typed from the column's declared BOOLEAN, not left as SQLite's stored
    // integer 1.
    EXPECT_EQ(people.value(QStringLiteral("active")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(people.value(QStringLiteral("active")).toBool());

    // Cancelling an insert leaves the cursor where it was and stores nothing.
    people.first();
    // insert() places the new row at the cursor, here row 0, unlike append(); cancel must drop it
    // and put bob back at row 0.
    people.insert();
    people.setValue(QStringLiteral("name"), QStringLiteral("ghost"));
    people.cancel();
    EXPECT_EQ(people.recNo(), 0);
    EXPECT_EQ(people.value(QStringLiteral("name")).toString(), QStringLiteral("bob"));
    EXPECT_EQ(people.recordCount(), before + 1);
    EXPECT_TRUE(m_db.select(QStringLiteral("SELECT * FROM people WHERE name = 'ghost'")).isEmpty());
}

TEST_F(DatasetTest, DetailFollowsItsMasterAndNewRowsGetTheLink)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    Dataset pets(&m_db, QStringLiteral("pets"));
    // No key field is given; this detail needs none, since it is only read and appended to here.
    pets.setTable(QStringLiteral("pets"));
    // Shows only pets whose owner equals the master's current id, re-reading whenever the master's
    // cursor moves.
    pets.setMaster(&people, QStringLiteral("id"), QStringLiteral("owner"));
    people.open();
    pets.open();

    // Master on bob (id 1), whose pets are cat and dog.
    EXPECT_EQ(column(pets, QStringLiteral("pet")), (QStringList{"cat", "dog"}));
    people.next();
    EXPECT_EQ(column(pets, QStringLiteral("pet")), QStringList{"fish"});
    people.next();
    // carol (id 3) has no pets: the detail is empty and its cursor sits at -1, not 0.
    EXPECT_EQ(pets.recordCount(), 0);
    EXPECT_EQ(pets.recNo(), -1);

    pets.append();
    // append() copies the master's current id into owner, so carol's new pet is linked without the
    // caller setting it.
    EXPECT_EQ(pets.value(QStringLiteral("owner")).toInt(), 3);
    pets.setValue(QStringLiteral("pet"), QStringLiteral("hamster"));
    pets.post();
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT owner FROM pets WHERE pet = 'hamster'")).first().value(0).toInt(), 3);

    // While the master's controls are disabled the detail stays; enabling catches up once.
    people.disableControls();
    people.first();
    // The master is back on bob, but with controls disabled the detail still shows carol's
    // hamster.
    EXPECT_EQ(column(pets, QStringLiteral("pet")), QStringList{"hamster"});
    QSignalSpy resets(&pets, &Dataset::rowsReset);
    // The spy starts only now, so it counts the catch-up done by enableControls alone, one reset
    // however many moves happened while disabled.
    people.enableControls();
    EXPECT_EQ(column(pets, QStringLiteral("pet")), (QStringList{"cat", "dog"}));
    EXPECT_EQ(resets.count(), 1);

    // A closed master leaves the detail empty.
    people.close();
    // Closing the master empties the detail but does not close it.
    EXPECT_EQ(pets.recordCount(), 0);
}

TEST_F(DatasetTest, SortIsStableNumericAndCaseBlindWithNullsFirst)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    people.open();
    // Moving off row 0 first lets the loop prove that each new order resets the cursor to row 0.
    people.last();

    const struct {
        QStringList fields;
        QStringList names;
    } cases[] = {
        {{"age"}, {"carol", "Alice", "erin", "bob", "Dave"}}, // 9 before 10 before 100; ties keep read order
        {{"name"}, {"Alice", "bob", "carol", "Dave", "erin"}},
        {{"city", "age"}, {"Alice", "erin", "carol", "bob", "Dave"}},
        {{}, {"bob", "Alice", "carol", "Dave", "erin"}},
    };
    for (const auto &c : cases) {
        people.setSortFields(c.fields);
        EXPECT_EQ(column(people, QStringLiteral("name")), c.names) << c.fields.join(',').toStdString();
        EXPECT_EQ(people.recNo(), 0); // a new order starts at the first row
    }
    // An unknown field is refused and the order stays.
    people.setSortFields({QStringLiteral("age")});
    // An unknown field throws before the current order is replaced.
    EXPECT_THROW(people.setSortFields({QStringLiteral("shoe")}), DbError);
    EXPECT_EQ(people.sortFields(), QStringList{QStringLiteral("age")});
    // The order survives a re-read.
    people.requery();
    // requery re-reads the rows and sorts them again by age, so carol's NULL comes first.
    EXPECT_EQ(column(people, QStringLiteral("name")).first(), QStringLiteral("carol"));
}

TEST_F(DatasetTest, FilterHidesRowsFromCursorLocateAndLookup)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    people.open();
    people.setFilter(
        [](const Dataset::Record &r) { return r.value(QStringLiteral("city")).toString() == QLatin1String("Oslo"); });
    // setFilter only stores the predicate; rows hide once setFiltered(true) switches it on.
    EXPECT_EQ(people.recordCount(), 5); // not yet switched on
    people.setFiltered(true);
    EXPECT_EQ(column(people, QStringLiteral("name")), (QStringList{"Alice", "erin"}));
    EXPECT_FALSE(people.locate(QStringLiteral("name"), QStringLiteral("bob")));
    // Row 1 among the visible Alice and erin; CaseInsensitive lets ERIN match erin.
    EXPECT_TRUE(people.locate(QStringLiteral("name"), QStringLiteral("ERIN"), Qt::CaseInsensitive));
    EXPECT_EQ(people.recNo(), 1);
    EXPECT_FALSE(people.locate(QStringLiteral("name"), QStringLiteral("ERIN")));
    // lookup searches only visible rows, so a Paris row gives a null value, not its city.
    EXPECT_TRUE(people.lookup(QStringLiteral("name"), QStringLiteral("bob"), QStringLiteral("city")).isNull());
    EXPECT_EQ(people.lookup(QStringLiteral("name"), QStringLiteral("Alice"), QStringLiteral("age")).toInt(), 9);

    // Replacing the predicate while filtering is on applies at once; a predicate that rejects all
    // rows leaves the cursor at -1 and field reads null.
    people.setFilter([](const Dataset::Record &) { return false; });
    EXPECT_TRUE(people.isEmpty());
    EXPECT_EQ(people.recNo(), -1);
    EXPECT_TRUE(people.value(QStringLiteral("name")).isNull());
    people.setFiltered(false);
    EXPECT_EQ(people.recordCount(), 5);
}

TEST_F(DatasetTest, CursorWalksEveryRowOnceAndRequiredFieldsAreChecked)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    people.open();
    QStringList seen;
    people.first();
    // eof turns true only when next() is called on the last row; every row is read before that.
    while (!people.eof()) {
        seen << people.value(QStringLiteral("name")).toString();
        people.next();
    }
    EXPECT_EQ(seen, (QStringList{"bob", "Alice", "carol", "Dave", "erin"}));
    // The cursor stays on the last row, index 4, rather than moving past it.
    EXPECT_EQ(people.recNo(), 4);

    people.setFieldRequired(QStringLiteral("city"), true);
    // The cursor is on erin, so this edits her row and enters Edit; an empty QString counts as no
    // value for a required field.
    people.setValue(QStringLiteral("city"), QString());
    try {
        people.post();
        FAIL() << "stored an empty required field";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Field 'city' must have a value"));
    }
    // The failed check keeps the edit pending, so cancel can still restore the stored Oslo.
    EXPECT_EQ(people.state(), Dataset::State::Edit);
    people.cancel();
    EXPECT_EQ(people.value(QStringLiteral("city")).toString(), QStringLiteral("Oslo"));
}

TEST_F(DatasetTest, QueryWritesOnlyItsUpdateTableAndRecalculates)
{
    Dataset q(&m_db, QStringLiteral("q"));
    // RIGHT JOIN keeps people without pets, so Oslo yields Alice with fish and erin with a NULL
    // pet.
    q.setQuery(
        QStringLiteral("SELECT people.id, people.name, pets.pet FROM pets RIGHT JOIN people ON pets.owner = people.id "
                       "WHERE people.city = :City;"));
    q.setParameter(QStringLiteral("City"), QStringLiteral("Oslo"));
    // Declares the table stores go to, its key fields and the only fields that may be written; pet
    // comes from the join and is read-only.
    q.setUpdateTable(QStringLiteral("people"), {QStringLiteral("id")}, {QStringLiteral("name")});
    // The function is evaluated from the row's current values, so editing name changes label
    // before any store.
    q.addCalculatedField(QStringLiteral("label"), [](const Dataset::Record &r) {
        return r.value(QStringLiteral("name")).toString() + QLatin1Char('/')
               + r.value(QStringLiteral("pet")).toString();
    });
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value(QStringLiteral("label")).toString(), QStringLiteral("Alice/fish"));
    // Both refusals happen at setValue: pet is outside the writable list and label is calculated.
    EXPECT_THROW(q.setValue(QStringLiteral("pet"), QStringLiteral("eel")), DbError);
    EXPECT_THROW(q.setValue(QStringLiteral("label"), QStringLiteral("x")), DbError);
    q.setValue(QStringLiteral("name"), QStringLiteral("Alicia"));
    EXPECT_EQ(q.value(QStringLiteral("label")).toString(), QStringLiteral("Alicia/fish"));
    q.post();
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT name FROM people WHERE id = 2")).first().value(0).toString(),
              QStringLiteral("Alicia"));
    // Alice's pet row is untouched, since the store wrote only the people table.
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT pet FROM pets WHERE owner = 2")).first().value(0).toString(),
              QStringLiteral("fish"));

    q.setParameter(QStringLiteral("City"), QStringLiteral("Rome"));
    // requery runs the query again with the changed parameter; the Oslo rows are replaced by
    // Rome's one.
    q.requery();
    EXPECT_EQ(column(q, QStringLiteral("name")), QStringList{"Dave"});
}

TEST_F(DatasetTest, AbortedStoreErrorIsSwallowedAndAFailedOneThrows)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    people.open();
    int calls = 0;
    // The handler runs when a store fails; it cancels the pending row itself, and its return value
    // decides whether post reports the error.
    people.onPostError = [&calls](Dataset &ds, const DbError &e) {
        ++calls;
        ds.cancel();
        return e.isDuplicateKey() ? Dataset::ErrorAction::Abort : Dataset::ErrorAction::Fail;
    };
    people.append();
    // name is UNIQUE and bob exists, so the INSERT fails with a duplicate-key error.
    people.setValue(QStringLiteral("name"), QStringLiteral("bob"));
    // Abort means the handler dealt with it: post returns normally and, after the handler's
    // cancel, nothing was added.
    EXPECT_NO_THROW(people.post());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(people.state(), Dataset::State::Browse);
    EXPECT_EQ(people.recordCount(), 5);

    people.onPostError = nullptr;
    people.append();
    people.setValue(QStringLiteral("name"), QStringLiteral("Alice"));
    EXPECT_THROW(people.post(), DbError);
    // Without a handler the error reaches the caller and the row stays pending in Insert, so the
    // caller can correct it and post again.
    EXPECT_EQ(people.state(), Dataset::State::Insert);
}

// A grid follows the cursor and moves it when the row it shows goes away:
// the new row a failed store leaves behind, cancelled by the error handler,
// goes while the grid moves the cursor, and nothing else changes.
TEST_F(DatasetTest, ANewRowWhoseStoreFailedIsCancelledWhileAGridFollowsTheCursor)
{
    // Each case places the cursor, adds a row that fails to store, and checks that rows, cursor
    // and grid all end where they began.
    const struct Case {
        const char *name;
        const char *owner; // the master row, when the rows are a detail
        int current; // the row current before the new one
        bool append; // else inserted at the cursor
        const char *pet; // the new row's value; "cat" is stored already
        bool duplicate; // the handler aborts a duplicate; any other error goes on
    } cases[] = {
        {"appended after the current last row", nullptr, 2, true, "cat", true},
        {"inserted before the current row", nullptr, 1, false, "cat", true},
        {"inserted at the first row", nullptr, 0, false, "cat", true},
        {"the only row of its master", "carol", -1, true, "cat", true},
        {"a detail row after its master's last", "bob", 1, true, "cat", true},
        {"another error goes on to the caller", nullptr, 2, true, "x", false},
    };
    // With pet unique, cat can no longer be stored twice, giving the duplicate cases their error.
    m_db.execute(QStringLiteral("CREATE UNIQUE INDEX pet_once ON pets (pet)"));
    // This trigger refuses 'x' with an error that is not a duplicate key, so the handler returns
    // Fail and post throws.
    m_db.execute(QStringLiteral("CREATE TRIGGER no_x BEFORE INSERT ON pets WHEN NEW.pet = 'x' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dataset people(&m_db, QStringLiteral("people"));
        people.setTable(QStringLiteral("people"), QStringLiteral("id"));
        Dataset pets(&m_db, QStringLiteral("pets"));
        pets.setTable(QStringLiteral("pets"), QStringLiteral("petid"));
        if (c.owner)
            pets.setMaster(&people, QStringLiteral("id"), QStringLiteral("owner"));
        people.open();
        pets.open();
        if (c.owner) {
            ASSERT_TRUE(people.locate(QStringLiteral("name"), QString::fromLatin1(c.owner)));
        }
        // For carol's empty detail the case uses -1, the cursor position of an empty dataset.
        pets.moveTo(c.current);
        ASSERT_EQ(pets.recNo(), c.current);

        // The grid: its current row follows the cursor, and its own moves
        // (the row it showed removed) move the cursor.
        QItemSelectionModel grid(pets.model());
        // recNo is -1 on an empty dataset and can briefly point past the model's rows, so
        // out-of-range rows are skipped instead of giving an invalid index.
        const auto followCursor = [&] {
            if (pets.recNo() >= 0 && pets.recNo() < pets.model()->rowCount())
                grid.setCurrentIndex(pets.model()->index(pets.recNo(), 0), QItemSelectionModel::NoUpdate);
        };
        QObject::connect(&pets, &Dataset::currentChanged, followCursor);
        QObject::connect(&grid, &QItemSelectionModel::currentRowChanged, [&](const QModelIndex &now) {
            // Comparing with recNo stops the two connections from bouncing: a grid move that
            // already matches the cursor does nothing.
            if (now.isValid() && now.row() != pets.recNo())
                pets.moveTo(now.row());
        });
        followCursor();

        const QStringList before = column(pets, QStringLiteral("pet"));
        int calls = 0;
        pets.onPostError = [&](Dataset &ds, const DbError &e) {
            ++calls;
            ds.cancel();
            return e.isDuplicateKey() ? Dataset::ErrorAction::Abort : Dataset::ErrorAction::Fail;
        };
        if (c.append)
            pets.append();
        else
            pets.insert();
        pets.setValue(QStringLiteral("pet"), QString::fromLatin1(c.pet));
        // Before the store the grid follows the new row, so cancelling it removes the row the grid
        // shows and makes the grid move the cursor during the cancel.
        ASSERT_EQ(grid.currentIndex().row(), pets.recNo());
        if (c.duplicate) {
            EXPECT_NO_THROW(pets.post());
        } else {
            EXPECT_THROW(pets.post(), DbError);
        }

        EXPECT_EQ(calls, 1);
        EXPECT_EQ(pets.state(), Dataset::State::Browse);
        // The cancelled row is gone from both the dataset and its model, and neither holds stray
        // rows.
        EXPECT_EQ(column(pets, QStringLiteral("pet")), before);
        EXPECT_EQ(pets.model()->rowCount(), before.size());
        // The grid's own move during removal must not leave the cursor on a neighbour of the
        // original row.
        EXPECT_EQ(pets.recNo(), c.current);
        EXPECT_EQ(grid.currentIndex().row(), c.current);
        // The three pets the fixture stored are still the only ones in the file.
        EXPECT_EQ(m_db.select(QStringLiteral("SELECT COUNT(*) FROM pets")).first().value(0).toInt(), 3);
    }
}

TEST_F(DatasetTest, RemoveDeletesTheCurrentRowAfterBeforeDelete)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    people.open();
    // Row 1 is Alice in read order.
    people.moveTo(1);
    QString seen;
    // The handler runs before the DELETE, while the cursor is still on the row being removed.
    people.beforeDelete = [&seen](Dataset &ds) { seen = ds.value(QStringLiteral("name")).toString(); };
    people.remove();
    EXPECT_EQ(seen, QStringLiteral("Alice"));
    // After removal the cursor stays at index 1, which now holds the next row, carol.
    EXPECT_EQ(people.value(QStringLiteral("name")).toString(), QStringLiteral("carol"));
    EXPECT_TRUE(m_db.select(QStringLiteral("SELECT * FROM people WHERE name = 'Alice'")).isEmpty());

    // A handler that throws stops the deletion.
    people.beforeDelete = [](Dataset &) { throw DbError(QStringLiteral("refused")); };
    // The exception propagates out of remove, and the row and count stay as they were.
    EXPECT_THROW(people.remove(), DbError);
    EXPECT_EQ(people.recordCount(), 4);
}

TEST_F(DatasetTest, ModelSignalsArePrecise)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    DatasetModel *model = people.model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    people.open();
    // The spy was attached before open, so opening is one model reset and not a series of row
    // inserts.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 5);
    // Column headers are the field names, and column() maps a name to its model column.
    EXPECT_EQ(model->headerData(model->column(QStringLiteral("city")), Qt::Horizontal).toString(),
              QStringLiteral("city"));

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    people.moveTo(3);
    EXPECT_EQ(changed.count(), 0); // moving the cursor changes no data
    // Editing through the model moves the cursor to the edited row (3 to 2) and starts an edit
    // there, as a view editing in place would need.
    EXPECT_TRUE(model->setData(model->index(2, model->column(QStringLiteral("city"))), QStringLiteral("Nice")));
    EXPECT_EQ(people.recNo(), 2);
    EXPECT_EQ(people.state(), Dataset::State::Edit);
    ASSERT_EQ(changed.count(), 1);
    // dataChanged carries the top-left and bottom-right indexes; both on row 2 means only that row
    // was announced.
    const QModelIndex tl = changed.at(0).at(0).value<QModelIndex>();
    const QModelIndex br = changed.at(0).at(1).value<QModelIndex>();
    EXPECT_EQ(tl.row(), 2);
    EXPECT_EQ(br.row(), 2);
    people.post();

    people.append();
    ASSERT_EQ(inserted.count(), 1);
    // rowsInserted's second argument is the first new row; 5 is one past the five existing rows.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 5);
    people.setValue(QStringLiteral("name"), QStringLiteral("zed"));
    people.post();
    // remove deletes the current row, zed at index 5, the row just posted.
    people.remove();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 5);

    resets.clear();
    people.requery();
    EXPECT_EQ(resets.count(), 1);
    // The edit to Nice was stored, so a fresh read still shows it.
    EXPECT_EQ(model->data(model->index(2, model->column(QStringLiteral("city")))).toString(), QStringLiteral("Nice"));
    EXPECT_TRUE(model->flags(model->index(0, model->column(QStringLiteral("city")))) & Qt::ItemIsEditable);
}

TEST_F(DatasetTest, ListenersSeeTheModelAlreadyInStepWithTheCursor)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    DatasetModel *model = people.model();
    QStringList seen;
    // Runs on each cursor notification and logs model rows, dataset rows and the name the model
    // shows on the reported row, proving the model is updated before listeners run.
    QObject::connect(&people, &Dataset::currentChanged, [&](int row) {
        seen << QStringLiteral("%1/%2:%3")
                    .arg(model->rowCount())
                    .arg(people.recordCount())
                    .arg(model->data(model->index(row, model->column(QStringLiteral("name")))).toString());
    });
    people.open();
    otherConnection(QStringLiteral("INSERT INTO people (name) VALUES ('zoe')"));
    people.requery();
    people.setSortFields({QStringLiteral("name")});
    // One entry each for open, requery and sort: the new zoe row raises both counts to 6, and
    // sorting by name puts Alice at row 0.
    EXPECT_EQ(seen, (QStringList{"5/5:bob", "6/6:bob", "6/6:Alice"}));
}

TEST_F(DatasetTest, RefreshRowUpdatesOneRowWithoutAReset)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    DatasetModel *model = people.model();
    people.open();
    // The cursor is on Dave, row 3; every refresh below must keep it on that record.
    people.moveTo(3);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

    otherConnection(QStringLiteral("UPDATE people SET city = 'Bergen' WHERE id = 2"));
    // Re-reads just the row whose id is 2; true means it still exists, and the change is announced
    // on row 1 only.
    EXPECT_TRUE(people.refreshRow(QStringLiteral("id"), 2));
    EXPECT_EQ(people.value(1, QStringLiteral("city")).toString(), QStringLiteral("Bergen"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(people.recNo(), 3);

    otherConnection(QStringLiteral("DELETE FROM people WHERE id = 1"));
    // False means the row vanished from the file; it is removed from the dataset with one
    // rowsRemoved.
    EXPECT_FALSE(people.refreshRow(QStringLiteral("id"), 1));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(people.recordCount(), 4);
    // Removing a row above the cursor shifts Dave to index 2 while the cursor stays on him.
    EXPECT_EQ(people.value(QStringLiteral("name")).toString(), QStringLiteral("Dave")); // same record

    otherConnection(QStringLiteral("INSERT INTO people (id, name) VALUES (40, 'new')"));
    // An id not yet loaded is read and added as row 4, the end of the four remaining rows, with a
    // single rowsInserted.
    EXPECT_TRUE(people.refreshRow(QStringLiteral("id"), 40));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(people.value(4, QStringLiteral("name")).toString(), QStringLiteral("new"));
    // None of the three refreshes fell back to a full model reset.
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(DatasetTest, WidgetMapperEditsTheDatasetRow)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    people.open();
    QLineEdit edit;
    QDataWidgetMapper mapper;
    mapper.setModel(people.model());
    // With ManualSubmit, the typed text reaches the model only on submit().
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper.addMapping(&edit, people.model()->column(QStringLiteral("city")));
    // Each cursor move points the mapper at the new row, which is how next() refreshes the line
    // edit.
    QObject::connect(&people, &Dataset::currentChanged, &mapper, &QDataWidgetMapper::setCurrentIndex);
    mapper.setCurrentIndex(people.recNo());
    EXPECT_EQ(edit.text(), QStringLiteral("Paris"));
    people.next();
    EXPECT_EQ(edit.text(), QStringLiteral("Oslo"));

    edit.setText(QStringLiteral("Tromso"));
    // submit writes through the model's setData, which starts an edit on the dataset but does not
    // store it.
    mapper.submit();
    EXPECT_EQ(people.state(), Dataset::State::Edit); // typed, not yet stored
    EXPECT_EQ(people.value(QStringLiteral("city")).toString(), QStringLiteral("Tromso"));
    people.post();
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT city FROM people WHERE id = 2")).first().value(0).toString(),
              QStringLiteral("Tromso"));
}

TEST_F(DatasetTest, LookupFieldShowsTheSourceRowValue)
{
    Dataset people(&m_db, QStringLiteral("people"));
    // people's key field here is name; the lookup below matches on id regardless of it.
    people.setTable(QStringLiteral("people"), QStringLiteral("name"));
    Dataset pets(&m_db, QStringLiteral("pets"));
    pets.setTable(QStringLiteral("pets"));
    // ownerName shows the name of the people row whose id equals this row's owner.
    pets.addLookupField(QStringLiteral("ownerName"), &people, QStringLiteral("owner"), QStringLiteral("id"),
                        QStringLiteral("name"));
    people.open();
    pets.open();
    // Owners 1, 1 and 2 resolve to bob, bob and Alice.
    EXPECT_EQ(column(pets, QStringLiteral("ownerName")), (QStringList{"bob", "bob", "Alice"}));
    EXPECT_FALSE(pets.isFieldWritable(QStringLiteral("ownerName")));
    pets.append();
    // A new row has no owner yet, so there is nothing to look up.
    EXPECT_TRUE(pets.value(QStringLiteral("ownerName")).isNull());
    pets.setValue(QStringLiteral("owner"), 4);
    // The lookup follows the edited owner at once, before the row is posted; id 4 is Dave.
    EXPECT_EQ(pets.value(QStringLiteral("ownerName")).toString(), QStringLiteral("Dave"));
    pets.cancel();
}

TEST_F(DatasetTest, ClosingTheConnectionClosesItsDatasets)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"));
    people.open();
    // Closing the connection also closes every dataset opened on it and empties its rows.
    m_db.close();
    EXPECT_FALSE(people.isOpen());
    EXPECT_EQ(people.recordCount(), 0);
    try {
        people.open();
        FAIL() << "opened on a closed connection";
    } catch (const DbError &e) {
        // Opening again on the closed connection fails with the connection's own closed-database
        // message.
        EXPECT_EQ(e.text(), Database::closedDatabaseText());
    }
    EXPECT_THROW(people.requery(), DbError);
}

// A read that fails part-way (integer overflow at the third row, after the
// statement was prepared) must not leave its statement behind: the connection could then not close.
TEST_F(DatasetTest, AFailedFirstReadLetsTheConnectionClose)
{
    // Confirms the count works: the open fixture connection must hold at least one descriptor on
    // the file.
    ASSERT_GT(descriptorsOnFile(), 0);
    Dataset overflow(&m_db, QStringLiteral("overflow"));
    overflow.setQuery(QStringLiteral(
        "SELECT name, CASE WHEN id = 3 THEN abs(-9223372036854775807 - 1) ELSE 0 END AS x FROM people ORDER BY id"));
    // The error arises while stepping to the third row, after earlier rows were read, so the
    // prepared statement exists when open fails.
    EXPECT_THROW(overflow.open(), DbError);
    EXPECT_FALSE(overflow.isOpen());
    m_db.close();
    // Zero descriptors proves the close succeeded, which it could not do with an unfinalised
    // statement still open.
    EXPECT_EQ(descriptorsOnFile(), 0);
}

// A re-read keeps the calculated fields of rows it finds unchanged; a value
// that became NULL (number or text) or stopped being NULL is a change.
TEST_F(DatasetTest, RequeryRecalculatesRowsWhoseValuesTurnedNull)
{
    Dataset people(&m_db, QStringLiteral("people"));
    people.setTable(QStringLiteral("people"), QStringLiteral("id"));
    // NULLs show as ?, so the three edits below each change the text only if that row is
    // recalculated.
    people.addCalculatedField(QStringLiteral("where"), [](const Dataset::Record &r) {
        const QVariant age = r.value(QStringLiteral("age")), city = r.value(QStringLiteral("city"));
        return QStringLiteral("%1@%2").arg(age.isNull() ? QStringLiteral("?") : age.toString(),
                                           city.isNull() ? QStringLiteral("?") : city.toString());
    });
    people.open();
    EXPECT_EQ(column(people, QStringLiteral("where")),
              (QStringList{"10@Paris", "9@Oslo", "?@Paris", "100@Rome", "9@Oslo"}));

    otherConnection(QStringLiteral("UPDATE people SET age = NULL WHERE id = 1")); // number to NULL
    otherConnection(QStringLiteral("UPDATE people SET city = NULL WHERE id = 2")); // text to NULL
    otherConnection(QStringLiteral("UPDATE people SET age = 7 WHERE id = 3")); // NULL to number
    // Comparing old and new values must treat NULL as different from 10, from Oslo and, the other
    // way, from 7.
    people.requery();
    EXPECT_EQ(column(people, QStringLiteral("where")),
              (QStringList{"?@Paris", "9@?", "7@Paris", "100@Rome", "9@Oslo"}));
}

// A query's stores find their row by the key fields' values as read, a NULL
// by IS NULL; a new row is read back through the query with its parameters
// (key, defaults); a single row is re-read through the query too.
TEST_F(DatasetTest, QueryStoresFindTheirRowByKeyValuesNullsIncluded)
{
    Dataset q(&m_db, QStringLiteral("q"));
    // Rome is excluded, so Dave is absent and row indexes cover bob, Alice, carol, erin in id
    // order.
    q.setQuery(QStringLiteral("SELECT id, name, city, age, active, note FROM people WHERE city <> :Skip ORDER BY id"));
    q.setParameter(QStringLiteral("Skip"), QStringLiteral("Rome"));
    // city and age act as the key for stores, with name, city and age writable; the store of id is
    // left to the database.
    q.setUpdateTable(QStringLiteral("people"), {QStringLiteral("city"), QStringLiteral("age")},
                     {QStringLiteral("name"), QStringLiteral("city"), QStringLiteral("age")});
    q.open();
    ASSERT_EQ(column(q, QStringLiteral("name")), (QStringList{"bob", "Alice", "carol", "erin"}));

    // Two Oslo rows of age 9 and two Paris rows: the key picks exactly one.
    struct Store {
        QString name;
        QString newName;
        QString where;
    };
    // carol's key has a NULL age, which has to be matched with IS NULL; an equality test would
    // match no row.
    const Store stores[] = {
        {QStringLiteral("carol"), QStringLiteral("Carole"), QStringLiteral("city = 'Paris' AND age IS NULL")},
        {QStringLiteral("bob"), QStringLiteral("Bobby"), QStringLiteral("city = 'Paris' AND age = 10")},
    };
    for (const Store &s : stores) {
        SCOPED_TRACE(s.name.toStdString());
        ASSERT_TRUE(q.locate(QStringLiteral("name"), s.name));
        q.setValue(QStringLiteral("name"), s.newName);
        q.post();
        const auto rows = m_db.select(QStringLiteral("SELECT name FROM people WHERE ") + s.where);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().value(0).toString(), s.newName);
    }
    // Alice and erin share Oslo and age 9 and are not stored here; both still having their names
    // shows no store touched them.
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT count(*) FROM people WHERE name IN ('Alice', 'erin')"))
                  .first()
                  .value(0)
                  .toInt(),
              2);

    // A new row without an age: read back by city and age IS NULL.
    q.append();
    q.setValue(QStringLiteral("name"), QStringLiteral("zoe"));
    q.setValue(QStringLiteral("city"), QStringLiteral("Nice"));
    // The INSERT sends only name and city; the row is then read back through the query to get id,
    // active and note.
    q.post();
    EXPECT_EQ(q.value(QStringLiteral("id")).toInt(), 6);
    EXPECT_EQ(q.value(QStringLiteral("note")).toString(), QStringLiteral("none"));
    EXPECT_EQ(q.value(QStringLiteral("active")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(q.value(QStringLiteral("active")).toBool());

    // zoe is found by Nice and a NULL age, the same IS NULL match as carol's.
    q.remove();
    EXPECT_TRUE(m_db.select(QStringLiteral("SELECT * FROM people WHERE name = 'zoe'")).isEmpty());
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT count(*) FROM people")).first().value(0).toInt(), 5);

    // One row again, through the query: a row its parameters exclude is gone.
    otherConnection(QStringLiteral("UPDATE people SET city = 'Bergen' WHERE id = 5"));
    // erin is row 3 after zoe's removal, and Bergen still passes the parameter, so the row updates
    // in place.
    EXPECT_TRUE(q.refreshRow(QStringLiteral("id"), 5));
    EXPECT_EQ(q.value(3, QStringLiteral("city")).toString(), QStringLiteral("Bergen"));
    otherConnection(QStringLiteral("UPDATE people SET city = 'Rome' WHERE id = 2"));
    // Rome is excluded by the query's parameter, so re-reading Alice through the query finds
    // nothing and her row is removed.
    EXPECT_FALSE(q.refreshRow(QStringLiteral("id"), 2));
    EXPECT_EQ(column(q, QStringLiteral("name")), (QStringList{"Bobby", "Carole", "erin"}));
}

} // namespace
