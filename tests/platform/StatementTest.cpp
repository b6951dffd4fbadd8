#include "Database.h"
#include "DbError.h"
#include "EmptyDatabaseFile.h"
#include "Statement.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

#include <gtest/gtest.h>

namespace {

class StatementTest : public ::testing::Test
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
    Database m_db{QStringLiteral("StatementTest")};
};

// Each value a statement stores is the row Qt's own driver stores for it,
// and bytes bound for one run do not leak into the next.
TEST_F(StatementTest, StoresEveryValueAsQtsDriverDoesRunAfterRun)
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
        QDateTime(QDate(2026, 12, 15), QTime(1, 2, 3, 4)),
        QDateTime(),
        QDate(2026, 1, 2),
        QDate(),
        QTime(13, 14, 15, 16),
        QTime(),
    };
    Statement &action = *m_db.statement(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"));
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
    EXPECT_EQ(stored(17), QStringLiteral("null:"));
}

// Numbers of every width are stored as numbers, whatever text Qt's driver
// would make of the rarer ones.
TEST_F(StatementTest, StoresNumbersOfEveryWidthAsNumbers)
{
    const struct {
        QVariant value;
        const char *stored;
    } cases[] = {
        {QVariant::fromValue(short(-5)), "integer:2D35"},
        {QVariant::fromValue(ushort(6)), "integer:36"},
        {QVariant::fromValue(7u), "integer:37"},
        {QVariant::fromValue(qulonglong(8)), "integer:38"},
        {true, "integer:31"},
        {false, "integer:30"},
        {QVariant::fromValue(2.5f), "real:322E35"},
    };
    Statement &insert = *m_db.statement(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"));
    int key = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(insert.run({key, c.value}), 1);
        EXPECT_EQ(stored(key), QString::fromLatin1(c.stored));
        ++key;
    }
}

// Marks take the values in their order; with a table of names, the named
// marks take theirs from it and only the others take the values.
TEST_F(StatementTest, BindsMarksInOrderOrNamedMarksByName)
{
    const Statement::Named named = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}};
    const struct {
        const char *what;
        const Statement::Named *named;
        QVariantList values;
        QVariantList row;
    } cases[] = {
        {"in order", nullptr, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"too few values", nullptr, {10}, {10, QVariant(), QVariant(), QVariant()}},
        {"by name", &named, {20, 40}, {1, 20, QStringLiteral("x"), 40}},
        {"a name the table lacks", &named, {}, {1, QVariant(), QStringLiteral("x"), QVariant()}},
    };
    Statement &select = *m_db.statement(QStringLiteral("SELECT :a, ?, :b, ?"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVariantList> row = select.first(c.values, c.named);
        ASSERT_TRUE(row.has_value());
        ASSERT_EQ(row->size(), c.row.size());
        for (int i = 0; i < c.row.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(row->at(i).isNull(), c.row.at(i).isNull());
            if (!c.row.at(i).isNull()) {
                EXPECT_EQ(row->at(i).toString(), c.row.at(i).toString());
            }
        }
    }
    const auto dataset = select.first({QVariant(), 2}, &named);
    ASSERT_TRUE(dataset.has_value());
    EXPECT_EQ(dataset->at(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(dataset->at(2).typeId(), QMetaType::QString);
}

// The database hands out one statement per text while one is held; those
// no one holds are let go past the limit.
TEST_F(StatementTest, OneStatementPerTextAndOnlyHeldOnesOutliveTheLimit)
{
    const QString held = QStringLiteral("SELECT v FROM t WHERE k = ?");
    const std::shared_ptr<Statement> first = m_db.statement(held);
    EXPECT_EQ(m_db.statement(held).get(), first.get());
    const std::weak_ptr<Statement> loose = m_db.statement(QStringLiteral("SELECT k FROM t WHERE v = ?"));
    EXPECT_FALSE(loose.expired());
    for (int i = 0; i <= Database::PreparedLimit; ++i)
        m_db.statement(QStringLiteral("SELECT %1").arg(i));
    EXPECT_TRUE(loose.expired());
    EXPECT_EQ(m_db.statement(held).get(), first.get());
    m_db.execute(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {1, QStringLiteral("one")});
    EXPECT_EQ(first->first({1}).value_or(QVariantList()).value(0).toString(), QStringLiteral("one"));
}

// Closing finalizes every statement, held or not: using one afterwards
// throws the closed database's error, and a holder gets a fresh one once the
// database is open again.
TEST_F(StatementTest, CloseFinalizesHeldStatementsAndTheyThrowAfterwards)
{
    const char *text = "SELECT count(*) FROM t";
    std::shared_ptr<Statement> held;
    Statement &before = m_db.statement(held, text);
    EXPECT_EQ(before.first().value_or(QVariantList()).value(0).toInt(), 0);
    m_db.close();
    EXPECT_FALSE(held->isValid());
    const std::function<void()> uses[] = {
        [&] { held->run(); },
        [&] { held->read({}, [](const StatementRow &) {}); },
        [&] { held->first(); },
        [&] { held->columnCount(); },
        [&] { m_db.statement(held, text); },
    };
    for (const auto &use : uses) {
        try {
            use();
            ADD_FAILURE() << "ran on a closed database";
        } catch (const DbError &e) {
            EXPECT_EQ(e.text(), Database::closedDatabaseText());
        }
    }
    m_db.open(m_file.path());
    Statement *stale = held.get();
    Statement &after = m_db.statement(held, text);
    EXPECT_NE(&after, stale);
    EXPECT_TRUE(after.isValid());
    EXPECT_EQ(after.first().value_or(QVariantList()).value(0).toInt(), 0);
}

// A visit that closes the database ends the read with the closed database's
// error; one that runs the statement it is read from is refused, and the
// statement runs again afterwards.
TEST_F(StatementTest, AVisitThatClosesOrRerunsItsStatementEndsTheRead)
{
    for (int k = 0; k < 3; ++k)
        m_db.execute(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {k, k});
    const std::shared_ptr<Statement> rows = m_db.statement(QStringLiteral("SELECT k FROM t WHERE k >= ? ORDER BY k"));
    int visits = 0;
    try {
        rows->read({0}, [&](const StatementRow &) {
            ++visits;
            rows->run({0});
        });
        ADD_FAILURE() << "ran inside its own read";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("The statement is still being read"))) << e.text().toStdString();
    }
    EXPECT_EQ(visits, 1);
    QList<qint64> keys;
    rows->read({1}, [&](const StatementRow &row) { keys << row.integer(0); });
    EXPECT_EQ(keys, (QList<qint64>{1, 2}));

    visits = 0;
    try {
        rows->read({0}, [&](const StatementRow &) {
            ++visits;
            m_db.close();
        });
        ADD_FAILURE() << "read on after the close";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), Database::closedDatabaseText());
    }
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(m_db.isOpen());
}

// Only the first of several statements would run: the text is refused.
TEST_F(StatementTest, SeveralStatementsInOneTextAreRefused)
{
    for (const char *text : {"INSERT INTO t (k) VALUES (1); INSERT INTO t (k) VALUES (2)", "SELECT 1; SELECT 2"}) {
        SCOPED_TRACE(text);
        try {
            m_db.execute(QString::fromLatin1(text));
            ADD_FAILURE() << "ran";
        } catch (const DbError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Unable to execute multiple statements at a time"));
        }
    }
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT k FROM t")).size(), 0);
    EXPECT_EQ(m_db.execute(QStringLiteral("INSERT INTO t (k) VALUES (1);  ")), 1);
}

// A query's rows as Qt's driver gave them: names without their quotes, a
// NULL as a null text.
TEST_F(StatementTest, RecordsAreTheRowsQtsDriverGives)
{
    m_db.execute(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {1, QVariant()});
    const QString text = QStringLiteral("SELECT k AS \"Key\", v, 2.5 AS r, x'00ff' AS b, 'a' AS s FROM t WHERE k = ?");
    QSqlQuery query(m_db.handle());
    ASSERT_TRUE(query.prepare(text));
    query.bindValue(0, 1);
    ASSERT_TRUE(query.exec() && query.next());
    const QSqlRecord expected = query.record();
    query.finish();
    const QList<QSqlRecord> rows = m_db.select(text, {1});
    ASSERT_EQ(rows.size(), 1);
    ASSERT_EQ(rows.first().count(), expected.count());
    for (int c = 0; c < expected.count(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rows.first().fieldName(c), expected.fieldName(c));
        EXPECT_EQ(rows.first().value(c).typeId(), expected.value(c).typeId());
        EXPECT_EQ(rows.first().value(c).isNull(), expected.value(c).isNull());
        EXPECT_EQ(rows.first().value(c), expected.value(c));
    }
}

// A key bound as text finds the row whatever characters it holds.
TEST_F(StatementTest, ATextKeyFindsItsRow)
{
    const QStringList keys = {QStringLiteral("SN1"), QString::fromUtf8("S\xc3\x9c-\xe6\xbc\xa2"), QStringLiteral("")};
    for (int i = 0; i < keys.size(); ++i)
        m_db.execute(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {i, keys.at(i)});
    Statement &update = *m_db.statement(QStringLiteral("UPDATE t SET k = k + 100 WHERE v = ?"));
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(update.run({keys.at(i)}), 1);
        EXPECT_EQ(stored(100 + i),
                  QStringLiteral("text:") + QString::fromLatin1(keys.at(i).toUtf8().toHex().toUpper()));
        EXPECT_EQ(stored(i), QStringLiteral("0 rows"));
    }
    EXPECT_EQ(update.run({QStringLiteral("nobody")}), 0);
}

TEST_F(StatementTest, ARefusedRunIsThrownAndTheNextRunStoresAgain)
{
    m_db.execute(QStringLiteral("CREATE UNIQUE INDEX one_v ON t (v)"));
    Statement &action = *m_db.statement(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"));
    ASSERT_EQ(action.run({1, QStringLiteral("same")}), 1);
    EXPECT_THROW(action.run({2, QStringLiteral("same")}), DbError);
    EXPECT_EQ(action.run({3, QStringLiteral("other")}), 1);
    EXPECT_EQ(stored(1), QStringLiteral("text:73616D65"));
    EXPECT_EQ(stored(2), QStringLiteral("0 rows"));
    EXPECT_EQ(stored(3), QStringLiteral("text:6F74686572"));
}

} // namespace
