#include "Database.h"
#include "DbError.h"
#include "EmptyDatabaseFile.h"
#include "SqliteAction.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

class SqliteActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_file.isValid());
        m_db.open(m_file.path());
        m_db.execute(QStringLiteral("CREATE TABLE t (k INTEGER, v)"));
    }

    // What the row holds, as SQLite has it: its storage class and its bytes.
    QString stored(int key)
    {
        const QList<QSqlRecord> rows = m_db.select(
            QStringLiteral("SELECT typeof(v) || ':' || hex(v) FROM t WHERE k = ?"), {key});
        return rows.size() == 1 ? rows.first().value(0).toString() : QStringLiteral("%1 rows").arg(rows.size());
    }

    EmptyDatabaseFile m_file;
    Database m_db{QStringLiteral("SqliteActionTest")};
};

// Each value stored straight on SQLite is the row Qt's own driver stores for
// it, and bytes bound for one run do not leak into the next.
TEST_F(SqliteActionTest, StoresEveryValueAsQtsDriverDoesRunAfterRun)
{
    const QVariantList values = {
        QStringLiteral("Ready"),
        QString(),
        QStringLiteral(""),
        QStringLiteral("Printer Status: Unknown, a longer text than the one before"),
        QStringLiteral("x"),
        QString::fromUtf8("\xc3\x9c\x62\x65\x72 \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x96\xa8"),
        QVariant(),
        QVariant(QMetaType::fromType<QString>()),
        42,
        qlonglong(1) << 40,
        -7,
        true,
        2.5,
        QByteArray("\x00\x01\xff", 3),
        QByteArray(),
        QStringLiteral("Ready"),
    };
    SqliteAction action(m_db, QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"));
    QSqlQuery query(m_db.handle());
    ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)")));
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(action.run({i, values.at(i)}), 1);
        query.bindValue(0, -1 - i);
        query.bindValue(1, values.at(i));
        ASSERT_TRUE(query.exec());
    }
    // Read back only once every run is done: a text bound in place must
    // still be the one stored.
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored(i), stored(-1 - i));
    }
    EXPECT_EQ(stored(0), QStringLiteral("text:5265616479"));
    EXPECT_EQ(stored(2), QStringLiteral("text:"));
    EXPECT_EQ(stored(1), QStringLiteral("null:"));
    EXPECT_EQ(stored(6), QStringLiteral("null:"));
}

// A key bound as text finds the row whatever characters it holds.
TEST_F(SqliteActionTest, ATextKeyFindsItsRow)
{
    const QStringList keys = {QStringLiteral("SN1"), QString::fromUtf8("S\xc3\x9c-\xe6\xbc\xa2"), QStringLiteral("")};
    for (int i = 0; i < keys.size(); ++i)
        m_db.execute(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {i, keys.at(i)});
    SqliteAction update(m_db, QStringLiteral("UPDATE t SET k = k + 100 WHERE v = ?"));
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(update.run({keys.at(i)}), 1);
        EXPECT_EQ(stored(100 + i),
                  QStringLiteral("text:") + QString::fromLatin1(keys.at(i).toUtf8().toHex().toUpper()));
        EXPECT_EQ(stored(i), QStringLiteral("0 rows"));
    }
    EXPECT_EQ(update.run({QStringLiteral("nobody")}), 0);
}

TEST_F(SqliteActionTest, ARefusedRunIsThrownAndTheNextRunStoresAgain)
{
    m_db.execute(QStringLiteral("CREATE UNIQUE INDEX one_v ON t (v)"));
    SqliteAction action(m_db, QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"));
    ASSERT_EQ(action.run({1, QStringLiteral("same")}), 1);
    EXPECT_THROW(action.run({2, QStringLiteral("same")}), DbError);
    EXPECT_EQ(action.run({3, QStringLiteral("other")}), 1);
    EXPECT_EQ(stored(1), QStringLiteral("text:73616D65"));
    EXPECT_EQ(stored(2), QStringLiteral("0 rows"));
    EXPECT_EQ(stored(3), QStringLiteral("text:6F74686572"));
}

} // namespace
