/*
 * Checks how a Dataset takes values already stored in the database without reading them again.
 * takeStoredValue changes one row found by key, takeStoredValues changes a batch, and
 * takeStoredColumn sets one value in every row. The caller first writes through the connection and
 * then tells the dataset; the dataset returns whether it took the value. Each test compares what
 * the model reports (dataChanged, modelReset, rowChanged) and shows with what a fresh read gives.
 * The fixture holds three units and two calculated fields, one of which counts its runs.
 */
#include "Database.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "DbError.h"
#include "EmptyDatabaseFile.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class DatasetStoredValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_file.isValid());
        m_db.open(m_file.path());
        m_db.executeScript(QStringLiteral("CREATE TABLE units (code TEXT PRIMARY KEY, state TEXT, site TEXT);\n"
                                          "INSERT INTO units VALUES ('U1', 'Ready', 'north');\n"
                                          "INSERT INTO units VALUES ('U2', 'Unknown', 'south');\n"
                                          "INSERT INTO units VALUES ('U3', 'Unknown', 'north');\n"));
        // The query's column order is the dataset's field order; calculated fields follow, and
        // rows() walks them in that order.
        m_units.setQuery(QStringLiteral("SELECT code, state, site FROM units"));
        // code is the key of the updated table; state and site are the fields written back.
        m_units.setUpdateTable(QStringLiteral("units"), {QStringLiteral("code")},
                               {QStringLiteral("state"), QStringLiteral("site")});
        // label has no field list, and the tests expect it to follow a change of state.
        m_units.addCalculatedField(QStringLiteral("label"), [](const Dataset::Record &record) {
            return QVariant(record.value(QStringLiteral("code")).toString() + QLatin1Char('/')
                            + record.value(QStringLiteral("state")).toString());
        });
        // Reads the site only; counts its runs.
        m_units.addCalculatedField(QStringLiteral("where"),
                                   [this](const Dataset::Record &record) {
                                       ++m_whereRuns;
                                       return QVariant(QStringLiteral("at ")
                                                       + record.value(QStringLiteral("site")).toString());
                                   },
                                   {QStringLiteral("Site")});
        m_units.open();
    }

    // Every field of every row in view order, with its type.
    QStringList rows() const
    {
        QStringList shown;
        for (int row = 0; row < m_units.recordCount(); ++row) {
            QStringList values;
            for (const QString &field : m_units.fieldNames()) {
                const QVariant value = m_units.value(row, field);
                values << QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
            }
            shown << values.join(QLatin1Char('|'));
        }
        return shown;
    }

    int m_whereRuns = 0;
    // Members are built in declaration order: the file exists before m_db opens it in SetUp, and
    // m_db is built before m_units takes its address and destroyed after it.
    EmptyDatabaseFile m_file{QStringLiteral("stored.mdb")};
    Database m_db{QStringLiteral("stored")};
    Dataset m_units{&m_db, QStringLiteral("units")};
};

} // namespace

TEST_F(DatasetStoredValueTest, TheStoredValueShowsInItsRowOnlyAndIsFoundByIt)
{
    struct Case {
        const char *key;
        const char *state;
        bool taken;
        int rowChanged; // the model row told of the change; -1: none
        const char *states; // the states shown afterwards, in row order
    };
    // The model rows follow read order U1, U2, U3, so rowChanged is the position of the key.
    // Storing the value a row already holds returns true but reports nothing. A key the rows lack
    // returns false.
    const Case cases[] = {
        {"U2", "Head Up", true, 1, "Ready|Head Up|Unknown"},
        {"U2", "Head Up", true, -1, "Ready|Head Up|Unknown"}, // the same value changes nothing
        {"U3", "Ready", true, 2, "Ready|Head Up|Ready"},
        {"U9", "Ready", false, -1, "Ready|Head Up|Ready"}, // no such row
        {"U1", "Out of Paper", true, 0, "Out of Paper|Head Up|Ready"},
    };
    // U2 is made current first, so that the current row can be checked to stay after all the
    // takes.
    ASSERT_TRUE(m_units.locate(QStringLiteral("code"), QStringLiteral("U2")));
    // Spied across every case: none of the single-row takes may reset the model.
    QSignalSpy resets(m_units.model(), &QAbstractItemModel::modelReset);
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.key) + " " + test.state);
        QSignalSpy changed(m_units.model(), &QAbstractItemModel::dataChanged);
        EXPECT_EQ(m_units.takeStoredValue(QStringLiteral("code"), QString::fromLatin1(test.key),
                                          QStringLiteral("state"), QString::fromLatin1(test.state)),
                  test.taken);
        QStringList states;
        for (int row = 0; row < m_units.recordCount(); ++row)
            states << m_units.value(row, QStringLiteral("state")).toString();
        EXPECT_EQ(states.join(QLatin1Char('|')), QString::fromLatin1(test.states));
        if (test.rowChanged < 0) {
            EXPECT_EQ(changed.count(), 0);
        } else {
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), test.rowChanged);
            // The calculated field follows the value it is made of.
            EXPECT_EQ(m_units.value(test.rowChanged, QStringLiteral("label")).toString(),
                      QString::fromLatin1(test.key) + QLatin1Char('/') + QString::fromLatin1(test.state));
        }
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(m_units.value(QStringLiteral("code")).toString(), QStringLiteral("U2")); // the current row stays

    // Searches by the changed field see the new values, not the old ones.
    EXPECT_EQ(m_units.lookup(QStringLiteral("state"), QStringLiteral("Head Up"), QStringLiteral("code")).toString(),
              QStringLiteral("U2"));
    // After the cases no row holds "Unknown" (U2 is Head Up and U3 is Ready), so the lookup finds
    // nothing and returns null.
    EXPECT_TRUE(m_units.lookup(QStringLiteral("state"), QStringLiteral("Unknown"), QStringLiteral("code")).isNull());
    ASSERT_TRUE(m_units.locate(QStringLiteral("state"), QStringLiteral("Out of Paper")));
    EXPECT_EQ(m_units.value(QStringLiteral("code")).toString(), QStringLiteral("U1"));
}

TEST_F(DatasetStoredValueTest, TheRowBeingEditedKeepsTheOperatorsValues)
{
    ASSERT_TRUE(m_units.locate(QStringLiteral("code"), QStringLiteral("U3")));
    m_units.edit();
    m_units.setValue(QStringLiteral("state"), QStringLiteral("typed"));
    // The row under edit refuses the stored value and keeps the typed one.
    EXPECT_FALSE(m_units.takeStoredValue(QStringLiteral("code"), QStringLiteral("U3"), QStringLiteral("state"),
                                         QStringLiteral("Ready")));
    EXPECT_EQ(m_units.value(QStringLiteral("state")).toString(), QStringLiteral("typed"));
    m_units.cancel();
    // Cancel brings back the value from the last read and not "Ready", so the refused value did
    // not reach the row.
    EXPECT_EQ(m_units.value(QStringLiteral("state")).toString(), QStringLiteral("Unknown"));
}

TEST_F(DatasetStoredValueTest, OnlyAStoredFieldTakesAValue)
{
    // label is calculated and nowhere is no field; both throw, and label still shows the values
    // the row holds.
    for (const char *field : {"label", "nowhere"}) {
        SCOPED_TRACE(field);
        EXPECT_THROW(m_units.takeStoredValue(QStringLiteral("code"), QStringLiteral("U1"), QString::fromLatin1(field),
                                             QStringLiteral("x")),
                     DbError);
    }
    EXPECT_EQ(m_units.value(0, QStringLiteral("label")).toString(), QStringLiteral("U1/Ready"));
}

TEST_F(DatasetStoredValueTest, AStoredColumnIsTakenOnlyWhileTheRowsMatchTheDatabase)
{
    // Each case returns the rows to one read, sorts them by state and code, and makes one kind of
    // change before every state is stored. The column is taken only if the rows still match the
    // database. That holds after nothing at all, or after a store the rows took. It fails after a
    // store they were not told of, another connection's commit, a store that covered some rows
    // only, or an edit in progress.
    enum class Meanwhile { Nothing, ATakenStore, AStoreNotTaken, AnotherConnectionsCommit, APartialStore, Editing };
    struct Case {
        const char *name;
        Meanwhile meanwhile; // since the last read, before every state is stored
        bool taken;
    };
    const Case cases[] = {
        {"nothing", Meanwhile::Nothing, true},
        {"a store the rows took", Meanwhile::ATakenStore, true},
        {"a store the rows did not take", Meanwhile::AStoreNotTaken, false},
        {"another connection's commit", Meanwhile::AnotherConnectionsCommit, false},
        {"a store of some rows only", Meanwhile::APartialStore, false},
        {"the list being edited", Meanwhile::Editing, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Every row is set to Ready and north and then read again, so each case starts from rows
        // that match the file.
        m_db.execute(QStringLiteral("UPDATE units SET state = 'Ready', site = 'north'"));
        m_units.requery();
        m_units.setSortFields({QStringLiteral("state"), QStringLiteral("code")});
        ASSERT_TRUE(m_units.locate(QStringLiteral("code"), QStringLiteral("U2")));
        QString everyState = QStringLiteral("Unknown");
        switch (test.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::ATakenStore:
            ASSERT_EQ(m_db.execute(QStringLiteral("UPDATE units SET state = 'Head Up' WHERE code = 'U3'")), 1);
            ASSERT_TRUE(m_units.takeStoredValue(QStringLiteral("code"), QStringLiteral("U3"), QStringLiteral("state"),
                                                QStringLiteral("Head Up")));
            break;
        case Meanwhile::AStoreNotTaken:
            m_db.execute(QStringLiteral("UPDATE units SET site = 'west' WHERE code = 'U1'"));
            break;
        case Meanwhile::AnotherConnectionsCommit: {
            Database other(QStringLiteral("other"));
            other.open(m_file.path());
            other.execute(QStringLiteral("UPDATE units SET site = 'east' WHERE code = 'U2'"));
            break;
        }
        case Meanwhile::APartialStore:
            // Every row ends up holding Head Up, but the store passed in covers two rows, and the
            // third comes from a separate statement; the column must still be refused.
            everyState = QStringLiteral("Head Up"); // stored below for the north rows only
            break;
        case Meanwhile::Editing:
            m_units.edit();
            break;
        }
        const QStringList before = rows();
        QSignalSpy resets(m_units.model(), &QAbstractItemModel::modelReset);
        const QString where = test.meanwhile == Meanwhile::APartialStore ? QStringLiteral(" WHERE code <> 'U2'")
                                                                         : QString();
        const int stored = m_db.execute(QStringLiteral("UPDATE units SET state = ?") + where, {everyState});
        if (test.meanwhile == Meanwhile::APartialStore)
            m_db.execute(QStringLiteral("UPDATE units SET state = 'Head Up' WHERE code = 'U2'"));

        // A refusal leaves the rows and the model alone, and the caller must read again; a take
        // resets the model once.
        EXPECT_EQ(m_units.takeStoredColumn(QStringLiteral("state"), everyState, stored), test.taken);
        if (!test.taken) {
            EXPECT_EQ(rows(), before); // nothing changed: the caller reads again
            EXPECT_EQ(resets.count(), 0);
            if (test.meanwhile == Meanwhile::Editing)
                m_units.cancel();
            continue;
        }
        EXPECT_EQ(resets.count(), 1);
        const QStringList taken = rows();
        // All rows now share one state, so the sort by code puts U1 first and the lookup must find
        // it by the new value.
        EXPECT_EQ(m_units.lookup(QStringLiteral("state"), everyState, QStringLiteral("code")).toString(),
                  QStringLiteral("U1")); // searches see the new values
        m_units.requery();
        // The taken rows, in their view order, must equal what a fresh read gives.
        EXPECT_EQ(taken, rows()); // what a read gives, in its order
    }
}

TEST_F(DatasetStoredValueTest, ACalculationReadingOtherFieldsIsNotMadeAgainForATakenValue)
{
    struct Case {
        const char *field;
        const char *value;
        bool column; // every row's value, else U2's
        int whereRuns; // runs of the site's calculation
        const char *u2Where; // U2's site calculation afterwards
        const char *u2Label; // U2's calculation on every field afterwards
        const char *firstAtU2Where; // the first row whose site calculation equals U2's
    };
    // A change of state never reruns the where calculation; a change of site reruns it once for
    // one row and three times for the whole column, one run per row. After the last case every row
    // is "at east", so the first row found with U2's value is U1.
    const Case cases[] = {
        {"state", "Head Up", false, 0, "at south", "U2/Head Up", "U2"},
        {"site", "west", false, 1, "at west", "U2/Head Up", "U2"},
        {"state", "Ready", true, 0, "at west", "U2/Ready", "U2"},
        {"SITE", "east", true, 3, "at east", "U2/Ready", "U1"}, // field names regardless of case
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.field) + " " + test.value);
        const QString field = QString::fromLatin1(test.field);
        const QString value = QString::fromLatin1(test.value);
        const int runsBefore = m_whereRuns;
        if (test.column) {
            const int stored = m_db.execute(QStringLiteral("UPDATE units SET %1 = ?").arg(field), {value});
            ASSERT_TRUE(m_units.takeStoredColumn(field, value, stored));
        } else {
            ASSERT_EQ(m_db.execute(QStringLiteral("UPDATE units SET %1 = ? WHERE code = 'U2'").arg(field), {value}), 1);
            ASSERT_TRUE(m_units.takeStoredValue(QStringLiteral("code"), QStringLiteral("U2"), field, value));
        }
        EXPECT_EQ(m_whereRuns - runsBefore, test.whereRuns);
        ASSERT_TRUE(m_units.locate(QStringLiteral("code"), QStringLiteral("U2")));
        EXPECT_EQ(m_units.value(QStringLiteral("where")).toString(), QString::fromLatin1(test.u2Where));
        EXPECT_EQ(m_units.value(QStringLiteral("label")).toString(), QString::fromLatin1(test.u2Label));
        // Searches by either calculation find the row by its new value.
        EXPECT_EQ(m_units.lookup(QStringLiteral("where"), QString::fromLatin1(test.u2Where), QStringLiteral("code"))
                      .toString(),
                  QString::fromLatin1(test.firstAtU2Where));
        EXPECT_EQ(m_units.lookup(QStringLiteral("label"), QString::fromLatin1(test.u2Label), QStringLiteral("code"))
                      .toString(),
                  QStringLiteral("U2"));
    }
}

namespace {

// The view positions each dataChanged of a model covers, "first-last" or
// "row" per signal, in the order told.
QStringList toldRanges(const QSignalSpy &changed)
{
    // Turns each dataChanged into its top-left and bottom-right rows; a signal from row 1 to row 2
    // gives "1-2", and one covering row 4 only gives "4".
    QStringList ranges;
    for (const QList<QVariant> &signal : changed) {
        const int first = signal.at(0).value<QModelIndex>().row();
        const int last = signal.at(1).value<QModelIndex>().row();
        ranges << (first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
    }
    return ranges;
}

} // namespace

// A batch is taken as one change. Each entry returns its own true or false, and view positions
// that change next to each other are reported in a single dataChanged range. Rows keep their
// places even under a sort: with the view sorted by state, U2 and U6 are reported at positions 1
// and 5, where they stood before. Rows hidden by a filter take their values without being
// reported. The row being edited refuses its entry, and a removed row is no longer held.
TEST_F(DatasetStoredValueTest, ManyStoredValuesAreTakenAsOneChangeOfTheRowsTheyChange)
{
    enum class View { Plain, SortedByState, FilteredToNorth };
    enum class Meanwhile { Nothing, U3BeingEdited, U5Removed };
    struct Case {
        const char *name;
        View view;
        Meanwhile meanwhile;
        QStringList batch; // "key=state", stored in this order
        QVector<bool> taken;
        QStringList told; // the positions each dataChanged covers
    };
    // U1 Ready north, U2 Unknown south, U3 Unknown north, U4 Unknown north,
    // U5 Unknown south, U6 Unknown north.
    const Case cases[] = {
        {"neighbours and a gap",
         View::Plain,
         Meanwhile::Nothing,
         {"U2=Ready", "U5=Ready", "U3=Ready"},
         {true, true, true},
         {"1-2", "4"}},
        {"a row not held, the value it holds",
         View::Plain,
         Meanwhile::Nothing,
         {"U9=Ready", "U1=Ready", "U6=Head Up"},
         {false, true, true},
         {"5"}},
        {"one row twice: the later value",
         View::Plain,
         Meanwhile::Nothing,
         {"U4=Ready", "U4=Head Up"},
         {true, true},
         {"3"}},
        {"sorted by state",
         View::SortedByState,
         Meanwhile::Nothing,
         {"U6=Head Up", "U2=Head Up"},
         {true, true},
         {"1", "5"}},
        {"filtered: a hidden row takes its value unseen",
         View::FilteredToNorth,
         Meanwhile::Nothing,
         {"U5=Ready", "U4=Ready", "U3=Ready"},
         {true, true, true},
         {"1-2"}},
        {"the row being edited",
         View::Plain,
         Meanwhile::U3BeingEdited,
         {"U3=Ready", "U4=Ready", "U2=Ready"},
         {false, true, true},
         {"1", "3"}},
        {"a row the list no longer holds",
         View::Plain,
         Meanwhile::U5Removed,
         {"U5=Ready", "U6=Ready"},
         {false, true},
         {"4"}},
    };
    const QString code = QStringLiteral("code");
    const QString state = QStringLiteral("state");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Rebuilds the six rows every time: U1 to U3 are reset in place and U4 to U6 are inserted
        // again, undoing the previous case's stores and removal.
        m_db.execute(QStringLiteral("DELETE FROM units WHERE code > 'U3'"));
        m_db.execute(QStringLiteral("UPDATE units SET state = CASE code WHEN 'U1' THEN 'Ready' ELSE 'Unknown' END, "
                                    "site = CASE code WHEN 'U2' THEN 'south' ELSE 'north' END"));
        for (const char *row : {"U4|north", "U5|south", "U6|north"}) {
            const QStringList values = QString::fromLatin1(row).split(QLatin1Char('|'));
            m_db.execute(QStringLiteral("INSERT INTO units VALUES (?, 'Unknown', ?)"), {values.at(0), values.at(1)});
        }
        // Filter and sort are cleared before the read, so each case starts from plain read order;
        // the view for the case is set afterwards.
        m_units.setFiltered(false);
        m_units.setSortFields({});
        m_units.requery();
        if (test.view == View::SortedByState)
            m_units.setSortFields({state, code});
        if (test.view == View::FilteredToNorth) {
            m_units.setFilter([](const Dataset::Record &record) {
                return record.value(QStringLiteral("site")).toString() == QLatin1String("north");
            });
            m_units.setFiltered(true);
        }
        if (test.meanwhile == Meanwhile::U5Removed) {
            ASSERT_TRUE(m_units.locate(code, QStringLiteral("U5")));
            m_units.remove();
        }
        ASSERT_TRUE(m_units.locate(code, QStringLiteral("U1")));
        if (test.meanwhile == Meanwhile::U3BeingEdited) {
            ASSERT_TRUE(m_units.locate(code, QStringLiteral("U3")));
            m_units.setValue(state, QStringLiteral("typed"));
        }
        const QString current = m_units.value(code).toString();

        QVariantList keys;
        QVariantList values;
        // Splits at the first '=': section 0 is the key and sections 1 onward the state, as
        // "U6=Head Up" gives U6 and "Head Up".
        for (const QString &entry : test.batch) {
            keys << entry.section(QLatin1Char('='), 0, 0);
            values << entry.section(QLatin1Char('='), 1);
        }
        const QStringList before = rows();
        QSignalSpy changed(m_units.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(m_units.model(), &QAbstractItemModel::modelReset);
        QSignalSpy rowChanged(&m_units, &Dataset::rowChanged);
        EXPECT_EQ(m_units.takeStoredValues(code, keys, state, values), test.taken);
        const QStringList after = rows();

        EXPECT_EQ(toldRanges(changed), test.told);
        EXPECT_EQ(resets.count(), 0);
        // The current row stays where it was, whatever the batch changed.
        EXPECT_EQ(m_units.value(code).toString(), current);
        // Every row whose values changed is told of, through the model and
        // rowChanged alike, and no other.
        QSet<int> differing;
        for (int row = 0; row < after.size(); ++row)
            if (after.at(row) != before.value(row))
                differing.insert(row);
        QSet<int> toldRows;
        const int stateColumn = m_units.model()->column(state);
        const int labelColumn = m_units.model()->column(QStringLiteral("label"));
        for (const QList<QVariant> &signal : std::as_const(changed)) {
            const QModelIndex first = signal.at(0).value<QModelIndex>();
            const QModelIndex last = signal.at(1).value<QModelIndex>();
            // Each range must cover the state column and the label column, since label is worked
            // out from state.
            EXPECT_LE(first.column(), std::min(stateColumn, labelColumn));
            EXPECT_GE(last.column(), std::max(stateColumn, labelColumn)); // the calculation follows
            for (int row = first.row(); row <= last.row(); ++row)
                toldRows.insert(row);
        }
        // The reported rows must be exactly those whose shown values differ, and rowChanged must
        // report the same set.
        EXPECT_EQ(toldRows, differing);
        QSet<int> rowsChanged;
        for (const QList<QVariant> &signal : std::as_const(rowChanged))
            rowsChanged.insert(signal.at(0).toInt());
        EXPECT_EQ(rowsChanged, differing);

        if (test.meanwhile == Meanwhile::U3BeingEdited) {
            EXPECT_EQ(m_units.value(state).toString(), QStringLiteral("typed"));
            m_units.cancel();
        }
        // The stores the batch stands for: the rows then hold what a read
        // gives, and a later store of every row is taken without a read.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Only the accepted entries are stored for real, so the file matches what the dataset
            // now holds; refused entries (a missing key, the edited row, the removed row) are
            // skipped. For a row given twice, both stores run in order and the later one wins.
            if (test.taken.value(i)) {
                ASSERT_EQ(m_db.execute(QStringLiteral("UPDATE units SET state = ? WHERE code = ?"),
                                       {values.at(i), keys.at(i)}),
                          1);
            }
        }
        const auto byKey = [&] {
            QStringList states;
            for (int row = 0; row < m_units.recordCount(); ++row)
                states << m_units.value(row, code).toString() + QLatin1Char('=') + m_units.value(row, state).toString();
            states.sort();
            return states;
        };
        // The filter is turned off so that byKey also sees rows the view hid.
        m_units.setFiltered(false);
        const QStringList held = byKey();
        // (A removal is not a store the rows took: the list is read then.)
        const int stored = m_db.execute(QStringLiteral("UPDATE units SET site = 'west'"));
        EXPECT_EQ(m_units.takeStoredColumn(QStringLiteral("site"), QStringLiteral("west"), stored),
                  test.meanwhile != Meanwhile::U5Removed);
        m_units.requery();
        // Sorted by key, the values held after the batch and the column take equal a fresh read,
        // whatever the view order was.
        EXPECT_EQ(held, byKey());
    }
}
