/*
 * Checks the Database connection class on files in a temporary directory. Opening must refuse a
 * missing file, a non-database file and a locked one with a DbError whose text names the cause,
 * and must leave the connection closed. Statements take positional parameters, and SQL errors are
 * turned into fixed texts with a duplicate-key flag. Kept statements must hold no lock and must
 * survive schema changes, copies, and a close followed by a reopen. Every call on a closed
 * connection fails with one fixed text.
 */
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DatabaseTest : public ::testing::Test
{
protected:
    // An empty file opens as a new database, while a missing file is refused, so each test starts
    // from an empty database.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("test.mdb"));
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(DatabaseTest, MissingFileIsAnErrorNamingItAndIsNotCreated)
{
    // The missing path lies inside the temporary directory, so the later check that open did not
    // create it looks in the right place.
    const QString missing = QDir(m_dir.path()).filePath(QStringLiteral("Vantrel.mdb"));
    Database db(QStringLiteral("PrintersDB"));
    try {
        db.open(missing);
        FAIL() << "opened a missing file";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(missing)) << e.text().toStdString();
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(db.isOpen());
}

TEST_F(DatabaseTest, FileThatIsNoDatabaseIsRefused)
{
    const QString junk = QDir(m_dir.path()).filePath(QStringLiteral("junk.mdb"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make the file non-empty, so it cannot pass as a new database the way the
    // fixture's empty file does.
    f.write(QByteArray(4096, 'x'));
    f.close();
    Database db(QStringLiteral("PrintersDB"));
    EXPECT_THROW(db.open(junk), DbError);
    EXPECT_FALSE(db.isOpen());
}

// Only a file that is no database is called one; a sound file another
// connection holds locked says it is locked.
TEST_F(DatabaseTest, AFailedFirstReadIsReportedForWhatItIs)
{
    struct Case {
        const char *name;
        bool junk;
        QString expected; // %1: the file
    };
    const Case cases[] = {
        {"not a database", true, QStringLiteral("Unrecognized database format '%1'.")},
        {"locked by another connection", false, QStringLiteral("database is locked")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString file = QDir(m_dir.path()).filePath(QString::fromLatin1(test.name) + QStringLiteral(".mdb"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The sound case leaves the file empty so that the holder can turn it into a database.
            if (test.junk)
                f.write(QByteArray(4096, 'x'));
        }
        Database holder(QStringLiteral("Holder"));
        if (!test.junk) {
            holder.open(file);
            holder.execute(QStringLiteral("CREATE TABLE t (x INTEGER)"));
            // The exclusive transaction keeps the lock until the ROLLBACK below, so db's first
            // read fails with the locked text and not with the format text.
            holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        Database db(QStringLiteral("PrintersDB"));
        try {
            db.open(file);
            FAIL() << "opened";
        } catch (const DbError &e) {
            // The expected text holds the absolute path, so the message must name the file as
            // resolved, not as it was passed.
            EXPECT_EQ(e.text(), test.expected.arg(QFileInfo(file).absoluteFilePath()));
        }
        EXPECT_FALSE(db.isOpen());
        if (!test.junk) {
            holder.execute(QStringLiteral("ROLLBACK"));
            // The lock gone, the same file opens.
            EXPECT_NO_THROW(db.open(file));
        }
    }
}

TEST_F(DatabaseTest, TranslatesUniqueMissingTableAndClosedErrors)
{
    Database db(QStringLiteral("PrintersDB"));
    db.open(m_file);
    db.executeScript(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, name TEXT UNIQUE);\n"
                                    "INSERT INTO t VALUES (1, 'a');"));

    // The first two cases break the primary key and the UNIQUE column, and both must carry the
    // duplicate-key code. The missing-table cases use 0 to skip the native-code check, but
    // isDuplicateKey must still be false for them.
    const struct {
        const char *sql;
        const char *contains;
        int code;
    } cases[] = {
        {"INSERT INTO t VALUES (1, 'b')", "duplicate values", DbError::DuplicateKeyCode},
        {"INSERT INTO t VALUES (2, 'a')", "duplicate data", DbError::DuplicateKeyCode},
        {"UPDATE tblDBUpdates SET xyz = 12",
         "Cannot find the input table or query 'tblDBUpdates'. Make sure it exists and that its name is spelled "
         "correctly.",
         0},
        {"SELECT * FROM nowhere", "Cannot find the input table or query 'nowhere'", 0},
    };
    for (const auto &c : cases) {
        try {
            db.execute(QString::fromLatin1(c.sql));
            ADD_FAILURE() << c.sql;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.contains))) << e.text().toStdString();
            if (c.code) {
                EXPECT_EQ(e.nativeCode(), c.code);
            }
            EXPECT_EQ(e.isDuplicateKey(), c.code == DbError::DuplicateKeyCode);
        }
    }
    db.close();
    // Unary + turns each capture-less lambda into a plain function pointer, so that one
    // initializer list can hold all three. Each call on the closed connection must throw the same
    // text.
    for (auto call :
         {+[](Database &d) { d.execute(QStringLiteral("SELECT 1")); },
          +[](Database &d) { d.select(QStringLiteral("SELECT 1")); }, +[](Database &d) { d.beginTransaction(); }}) {
        try {
            call(db);
            ADD_FAILURE() << "worked on a closed connection";
        } catch (const DbError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Cannot perform this operation on a closed database"));
        }
    }
}

TEST_F(DatabaseTest, BindsParametersAndRollsBack)
{
    Database db(QStringLiteral("PrintersDB"));
    db.open(m_file);
    db.execute(QStringLiteral("CREATE TABLE t (name TEXT)"));
    // A value with quotes stays a value.
    db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {QStringLiteral("O'Neil'); DROP TABLE t; --")});
    // The quoted text was bound as a parameter and not pasted into the SQL, so the table still
    // exists and exactly one row equals the whole string.
    ASSERT_EQ(
        db.select(QStringLiteral("SELECT name FROM t WHERE name = ?"), {QStringLiteral("O'Neil'); DROP TABLE t; --")})
            .size(),
        1);

    db.beginTransaction();
    EXPECT_TRUE(db.inTransaction());
    // execute returns the number of rows changed; the one deleted row comes back after the
    // rollback.
    EXPECT_EQ(db.execute(QStringLiteral("DELETE FROM t")), 1);
    db.rollback();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.select(QStringLiteral("SELECT * FROM t")).size(), 1);
}

TEST_F(DatabaseTest, CloseSignalsFirstAndHasTableSeesTablesAndViews)
{
    Database db(QStringLiteral("PrintersDB"));
    QSignalSpy opened(&db, &Database::opened);
    QSignalSpy closing(&db, &Database::aboutToClose);
    db.open(m_file);
    EXPECT_EQ(opened.count(), 1);
    db.executeScript(QStringLiteral("CREATE TABLE tblA (x INTEGER);\nCREATE VIEW qryA AS SELECT x FROM tblA;"));
    // Names match regardless of case ("tbla" finds tblA), and hasTable counts views as well as
    // tables; isView tells the two apart.
    EXPECT_TRUE(db.hasTable(QStringLiteral("tbla")));
    EXPECT_TRUE(db.hasTable(QStringLiteral("qryA")));
    EXPECT_TRUE(db.isView(QStringLiteral("qryA")));
    EXPECT_FALSE(db.isView(QStringLiteral("tblA")));
    EXPECT_FALSE(db.hasTable(QStringLiteral("tblB")));
    db.close();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(db.isOpen());
    // Closing an already closed connection emits no second aboutToClose.
    db.close();
    EXPECT_EQ(closing.count(), 1);
}

TEST(DatabaseScript, SplitsAtSemicolonsOutsideQuotesCommentsAndTriggerBodies)
{
    // Semicolons inside quotes, inside comments and between a trigger's BEGIN and END do not
    // split. Doubled quotes stay inside the string, comments are dropped, and empty statements
    // give nothing.
    const struct {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"SELECT 1;\nSELECT 2;\n", {"SELECT 1", "SELECT 2"}},
        {"SELECT 'a;b';", {"SELECT 'a;b'"}},
        {"SELECT 'it''s;';", {"SELECT 'it''s;'"}},
        {"SELECT \"x;y\" FROM t;", {"SELECT \"x;y\" FROM t"}},
        {"-- a; comment\nSELECT 1; /* b; */ SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO l VALUES (1); UPDATE l SET a = 2; END;\nSELECT 3;",
         {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO l VALUES (1); UPDATE l SET a = 2; END", "SELECT 3"}},
        {"  ;\n;  ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Database::splitScript(QString::fromLatin1(c.script)), c.statements) << c.script;
}

} // namespace

namespace {
// The name stored under key k, read through a second connection.
QString nameOnOtherConnection(const QString &file, int key)
{
    // Uses a connection of its own, so it reads what has reached the file and not what db holds. A
    // key with no row gives an empty string.
    Database other(QStringLiteral("Other"));
    other.open(file);
    const QList<QSqlRecord> rows = other.select(QStringLiteral("SELECT name FROM t WHERE k = ?"), {key});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}
} // namespace

TEST_F(DatabaseTest, StatementsRunAgainWithNewValuesHoldNoLockAndLetTheSchemaChange)
{
    Database db(QStringLiteral("PrintersDB"));
    db.open(m_file);
    db.executeScript(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, name TEXT UNIQUE);\n"
                                    "INSERT INTO t VALUES (1, 'a');\n"
                                    "INSERT INTO t VALUES (2, 'b');"));
    const QString update = QStringLiteral("UPDATE t SET name = ? WHERE k = ?");
    const QString read = QStringLiteral("SELECT name FROM t WHERE k = ?");

    // The same texts again and again, each run with its own values, a refused
    // one among them: every run sees its values only.
    const struct {
        QString name;
        int key;
        int changed; // -1: refused as a duplicate
        QString stored; // name of the key afterwards
    } runs[] = {
        {QStringLiteral("x"), 1, 1, QStringLiteral("x")},  {QStringLiteral("y"), 2, 1, QStringLiteral("y")},
        {QStringLiteral("x"), 2, -1, QStringLiteral("y")}, {QStringLiteral("z"), 3, 0, QString()},
        {QStringLiteral("w"), 1, 1, QStringLiteral("w")},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name.toStdString());
        if (run.changed < 0) {
            EXPECT_THROW(db.execute(update, {run.name, run.key}), DbError);
        } else {
            EXPECT_EQ(db.execute(update, {run.name, run.key}), run.changed);
        }
        const QList<QSqlRecord> rows = db.select(read, {run.key});
        EXPECT_EQ(rows.isEmpty() ? QString() : rows.first().value(0).toString(), run.stored);
        // Kept between runs, the statements hold no lock: another connection writes.
        Database other(QStringLiteral("Other"));
        other.open(m_file);
        // A write through a new connection succeeds only if no statement kept by db still holds a
        // lock; it changes one row when the key exists.
        EXPECT_EQ(other.execute(QStringLiteral("UPDATE t SET name = name WHERE k = ?"), {run.key}),
                  run.stored.isEmpty() ? 0 : 1);
    }
    // The refused run left nothing behind: key 2 still reads "y" from outside.
    EXPECT_EQ(nameOnOtherConnection(m_file, 2), QStringLiteral("y"));

    // A changed table and a copy of the file are no trouble for kept statements.
    db.execute(QStringLiteral("ALTER TABLE t ADD COLUMN note TEXT"));
    EXPECT_EQ(db.execute(update, {QStringLiteral("v"), 2}), 1);
    EXPECT_EQ(db.select(read, {2}).first().value(0).toString(), QStringLiteral("v"));
    const QString copy = QDir(m_dir.path()).filePath(QStringLiteral("copy.mdb"));
    // The bound path makes VACUUM INTO write a copy of the file, which another connection then
    // reads.
    db.execute(QStringLiteral("VACUUM INTO ?"), {copy});
    EXPECT_EQ(nameOnOtherConnection(copy, 2), QStringLiteral("v"));

    // Closed and opened again, the texts run on the new connection.
    db.close();
    // The texts kept from before the close must still fail while closed, and must run again once
    // the file is reopened.
    EXPECT_THROW(db.execute(update, {QStringLiteral("u"), 2}), DbError);
    db.open(m_file);
    EXPECT_EQ(db.execute(update, {QStringLiteral("u"), 2}), 1);
    EXPECT_EQ(db.select(read, {2}).first().value(0).toString(), QStringLiteral("u"));
}
