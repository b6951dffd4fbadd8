#include "Database.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "DbError.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DatasetStoredValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString file = QDir(m_dir.path()).filePath(QStringLiteral("stored.mdb"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        m_db.open(file);
        m_db.executeScript(QStringLiteral(
            "CREATE TABLE units (code TEXT PRIMARY KEY, state TEXT, site TEXT);\n"
            "INSERT INTO units VALUES ('U1', 'Ready', 'north');\n"
            "INSERT INTO units VALUES ('U2', 'Unknown', 'south');\n"
            "INSERT INTO units VALUES ('U3', 'Unknown', 'north');\n"));
        m_units.setQuery(QStringLiteral("SELECT code, state, site FROM units"));
        m_units.setUpdateTable(QStringLiteral("units"), {QStringLiteral("code")},
                               {QStringLiteral("state"), QStringLiteral("site")});
        m_units.addCalculatedField(QStringLiteral("label"), [](const Dataset::Record &record) {
            return QVariant(record.value(QStringLiteral("code")).toString() + QLatin1Char('/')
                            + record.value(QStringLiteral("state")).toString());
        });
        // Reads the site only; counts its runs.
        m_units.addCalculatedField(
            QStringLiteral("where"),
            [this](const Dataset::Record &record) {
                ++m_whereRuns;
                return QVariant(QStringLiteral("at ") + record.value(QStringLiteral("site")).toString());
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
    QTemporaryDir m_dir;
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
        int rowChanged;     // the model row told of the change; -1: none
        const char *states; // the states shown afterwards, in row order
    };
    const Case cases[] = {
        {"U2", "Head Up", true, 1, "Ready|Head Up|Unknown"},
        {"U2", "Head Up", true, -1, "Ready|Head Up|Unknown"},   // the same value changes nothing
        {"U3", "Ready", true, 2, "Ready|Head Up|Ready"},
        {"U9", "Ready", false, -1, "Ready|Head Up|Ready"},       // no such row
        {"U1", "Out of Paper", true, 0, "Out of Paper|Head Up|Ready"},
    };
    ASSERT_TRUE(m_units.locate(QStringLiteral("code"), QStringLiteral("U2")));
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
    EXPECT_EQ(m_units.value(QStringLiteral("code")).toString(), QStringLiteral("U2"));   // the current row stays

    // Searches by the changed field see the new values, not the old ones.
    EXPECT_EQ(m_units.lookup(QStringLiteral("state"), QStringLiteral("Head Up"), QStringLiteral("code")).toString(),
              QStringLiteral("U2"));
    EXPECT_TRUE(m_units.lookup(QStringLiteral("state"), QStringLiteral("Unknown"), QStringLiteral("code")).isNull());
    ASSERT_TRUE(m_units.locate(QStringLiteral("state"), QStringLiteral("Out of Paper")));
    EXPECT_EQ(m_units.value(QStringLiteral("code")).toString(), QStringLiteral("U1"));
}

TEST_F(DatasetStoredValueTest, TheRowBeingEditedKeepsTheOperatorsValues)
{
    ASSERT_TRUE(m_units.locate(QStringLiteral("code"), QStringLiteral("U3")));
    m_units.edit();
    m_units.setValue(QStringLiteral("state"), QStringLiteral("typed"));
    EXPECT_FALSE(m_units.takeStoredValue(QStringLiteral("code"), QStringLiteral("U3"), QStringLiteral("state"),
                                         QStringLiteral("Ready")));
    EXPECT_EQ(m_units.value(QStringLiteral("state")).toString(), QStringLiteral("typed"));
    m_units.cancel();
    EXPECT_EQ(m_units.value(QStringLiteral("state")).toString(), QStringLiteral("Unknown"));
}

TEST_F(DatasetStoredValueTest, OnlyAStoredFieldTakesAValue)
{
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
    enum class Meanwhile { Nothing, ATakenStore, AStoreNotTaken, AnotherConnectionsCommit, APartialStore, Editing };
    struct Case {
        const char *name;
        Meanwhile meanwhile;   // since the last read, before every state is stored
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
            other.open(QDir(m_dir.path()).filePath(QStringLiteral("stored.mdb")));
            other.execute(QStringLiteral("UPDATE units SET site = 'east' WHERE code = 'U2'"));
            break;
        }
        case Meanwhile::APartialStore:
            everyState = QStringLiteral("Head Up");   // stored below for the north rows only
            break;
        case Meanwhile::Editing:
            m_units.edit();
            break;
        }
        const QStringList before = rows();
        QSignalSpy resets(m_units.model(), &QAbstractItemModel::modelReset);
        const QString where = test.meanwhile == Meanwhile::APartialStore ? QStringLiteral(" WHERE code <> 'U2'") : QString();
        const int stored = m_db.execute(QStringLiteral("UPDATE units SET state = ?") + where, {everyState});
        if (test.meanwhile == Meanwhile::APartialStore)
            m_db.execute(QStringLiteral("UPDATE units SET state = 'Head Up' WHERE code = 'U2'"));

        EXPECT_EQ(m_units.takeStoredColumn(QStringLiteral("state"), everyState, stored), test.taken);
        if (!test.taken) {
            EXPECT_EQ(rows(), before);   // nothing changed: the caller reads again
            EXPECT_EQ(resets.count(), 0);
            if (test.meanwhile == Meanwhile::Editing)
                m_units.cancel();
            continue;
        }
        EXPECT_EQ(resets.count(), 1);
        const QStringList taken = rows();
        EXPECT_EQ(m_units.lookup(QStringLiteral("state"), everyState, QStringLiteral("code")).toString(),
                  QStringLiteral("U1"));   // searches see the new values
        m_units.requery();
        EXPECT_EQ(taken, rows());   // what a read gives, in its order
    }
}

TEST_F(DatasetStoredValueTest, ACalculationReadingOtherFieldsIsNotMadeAgainForATakenValue)
{
    struct Case {
        const char *field;
        const char *value;
        bool column;          // every row's value, else U2's
        int whereRuns;        // runs of the site's calculation
        const char *u2Where;  // U2's site calculation afterwards
        const char *u2Label;  // U2's calculation on every field afterwards
        const char *firstAtU2Where;   // the first row whose site calculation equals U2's
    };
    const Case cases[] = {
        {"state", "Head Up", false, 0, "at south", "U2/Head Up", "U2"},
        {"site", "west", false, 1, "at west", "U2/Head Up", "U2"},
        {"state", "Ready", true, 0, "at west", "U2/Ready", "U2"},
        {"SITE", "east", true, 3, "at east", "U2/Ready", "U1"},   // field names regardless of case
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
        EXPECT_EQ(m_units.lookup(QStringLiteral("where"), QString::fromLatin1(test.u2Where), QStringLiteral("code")).toString(),
                  QString::fromLatin1(test.firstAtU2Where));
        EXPECT_EQ(m_units.lookup(QStringLiteral("label"), QString::fromLatin1(test.u2Label), QStringLiteral("code")).toString(),
                  QStringLiteral("U2"));
    }
}
