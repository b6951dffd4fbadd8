/*
 * Wraps one SQLite file behind a uniquely named Qt QSQLITE connection and also keeps the raw
 * sqlite3 handle for change counts, read-only checks and autocommit checks. open() must succeed
 * before statements run. close() empties the cache of prepared statements, finalizes each
 * statement still registered as live, rolls back a transaction begun here and removes the Qt
 * connection. Statements with bound values are cached by their SQL text; one-off statements are
 * prepared fresh. Driver errors pass through translate() to become DbError texts and codes.
 */
#include "Database.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

#include <sqlite3.h>

namespace {

// Shared by all Database objects, so two objects with the same connectionName still get distinct
// Qt connection names, such as "main#0" and "main#1".
QAtomicInt g_connectionSerial;

// Returned by translate() for any unique or primary-key violation, together with
// DbError::DuplicateKeyCode.
const QString DuplicateText = QStringLiteral(
    "The changes you requested to the table were not successful because they would create "
    "duplicate values in the index, primary key, or relationship. Change the data in the field "
    "or fields that contain duplicate data, remove the index, or redefine the index to permit "
    "duplicate entries and try again.");

// Used by translate() for every failed CHECK constraint.
const QString FieldTooSmallText = QStringLiteral(
    "The field is too small to accept the amount of data you attempted to add. "
    "Try inserting or pasting less data.");

// Removes a leading schema prefix in any case, so "MAIN.Orders " becomes "Orders".
QString stripSchema(QString name)
{
    if (name.startsWith(QLatin1String("main."), Qt::CaseInsensitive))
        name.remove(0, 5);
    return name.trimmed();
}

// Matches whole words only, ignoring case: "begin;" matches "BEGIN", but "BEGINNING" does not.
bool startsWithWord(const QString &text, const QString &word)
{
    return text.startsWith(word, Qt::CaseInsensitive)
           && (text.size() == word.size() || !text.at(word.size()).isLetterOrNumber());
}

// The SQLite connection behind a QSQLITE database; null when there is none.
sqlite3 *engineOf(const QSqlDatabase &db)
{
    // Qt exposes the driver handle as a QVariant. Only one whose type name is "sqlite3*" is
    // unwrapped, so any other driver yields null.
    if (!db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// A script holding any of these statements manages its own transactions, so executeScript does not
// wrap it; "END TRANSACTION" matches through "END".
bool isTransactionControl(const QString &statement)
{
    for (const char *w : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE", "VACUUM"})
        if (startsWithWord(statement, QLatin1String(w)))
            return true;
    return false;
}

} // namespace

// The serial makes m_sqlName unique even when the same connectionName is opened by several
// objects.
Database::Database(const QString &connectionName, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
    , m_sqlName(QStringLiteral("%1#%2").arg(connectionName).arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
}

void Database::open(const QString &fileName, const QString &user, const QString &password)
{
    // Reopening the same file is a no-op. Opening a different file closes the current one first,
    // which emits aboutToClose.
    if (m_open) {
        if (QFileInfo(fileName) == QFileInfo(m_fileName))
            return;
        close();
    }
    const QFileInfo info(fileName);
    // SQLite would create a missing file; the console must never do that.
    if (!info.exists() || !info.isFile())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(info.absoluteFilePath()));

    // SQLite counts every allocation under one process-wide lock unless told
    // otherwise before its first connection; nothing here reads the counts.
    static const int statistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(statistics)

    QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    // mode=rw opens without creating. SQLite falls back to read-only when the file is
    // write-protected, which isReadOnly() reports.
    uri += QStringLiteral("?mode=rw");
    {
        // The QSqlDatabase copies live only in this block, so none is still alive when
        // removeDatabase runs on a failure.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_sqlName);
        db.setDatabaseName(uri);
        // QSQLITE_OPEN_URI makes the driver honour the URI's mode. The busy timeout lets a locked
        // file wait up to 5000 ms before a statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        // SQLite has no accounts; the names are accepted for parity.
        bool ok = db.open(user, password);
        QString failure;
        if (ok) {
            m_engine = engineOf(db);
            if (!m_engine) {
                failure = QStringLiteral("The connection is not an SQLite database");
            } else {
                try {
                    // Reading sqlite_master makes SQLite read the file, so a file that is not a
                    // database fails here rather than on a later query. It uses prepare() because
                    // m_open is still false. The native code is masked to its low byte, the
                    // primary result code, so extended forms of SQLITE_NOTADB match too.
                    prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"))->run();
                } catch (const DbError &error) {
                    // Only a file that is no database is reported as one; a
                    // lock or a read error says what it is, for the file is sound.
                    failure = (error.nativeCode() & 0xff) == SQLITE_NOTADB
                                  ? QStringLiteral("Unrecognized database format '%1'.").arg(info.absoluteFilePath())
                                  : error.text();
                }
            }
        } else {
            // The engine's own text follows the path, e.g. "Could not open file '/d/x.db': unable
            // to open database file".
            failure = QStringLiteral("Could not open file '%1': %2")
                          .arg(info.absoluteFilePath(), db.lastError().databaseText());
        }
        // On any failure the handle is cleared, the connection closed and the Qt name removed, so
        // a later open can register the same name again.
        if (!failure.isEmpty()) {
            m_engine = nullptr;
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_sqlName);
            throw DbError(failure);
        }
    }
    // State changes only after success, so a failed open leaves the object closed.
    m_fileName = fileName;
    m_open = true;
    m_inTransaction = false;
    emit opened();
}

void Database::close()
{
    if (!m_open)
        return;
    // Emitted first, while the connection still works: datasets connected to it close and release
    // their statements.
    emit aboutToClose();
    // A prepared statement keeps the connection busy: every one goes first,
    // also those their users still hold (they throw from now on).
    m_prepared.clear();
    // The loop runs over a copy, and m_live is already empty, so anything that leaves m_live
    // during finalize cannot disturb the iteration.
    const QSet<Statement *> live = std::exchange(m_live, {});
    for (Statement *statement : live)
        statement->finalize();
    {
        QSqlDatabase db = QSqlDatabase::database(m_sqlName, false);
        // Only a transaction begun through beginTransaction is rolled back here.
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_sqlName);
    m_open = false;
    m_inTransaction = false;
    m_engine = nullptr;
}

bool Database::inTransaction() const
{
    return m_inTransaction && !transactionLost();
}

bool Database::isReadOnly() const
{
    // sqlite3_db_readonly returns -1 for an unknown schema, so only 1 counts as read-only.
    return m_engine && sqlite3_db_readonly(m_engine, "main") == 1;
}

bool Database::transactionLost() const
{
    // Autocommit being on means no transaction is open. If the flag is still set while autocommit
    // is on, the engine has ended the transaction itself.
    return m_inTransaction && m_engine && sqlite3_get_autocommit(m_engine);
}

bool Database::isOpen() const
{
    return m_open;
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_sqlName, false);
}

void Database::requireOpen() const
{
    if (!m_open)
        throw DbError(closedDatabaseText());
}

qint64 Database::totalChanges() const
{
    // Zero while closed, as is lastInsertRowid.
    return m_engine ? sqlite3_total_changes64(m_engine) : 0;
}

qint64 Database::lastInsertRowid() const
{
    return m_engine ? sqlite3_last_insert_rowid(m_engine) : 0;
}

std::unique_ptr<Statement> Database::prepare(const QString &sql)
{
    // Not cached and not checked for openness. open() needs this for its probe before m_open is
    // set.
    return std::unique_ptr<Statement>(new Statement(*this, m_engine, sql));
}

std::shared_ptr<Statement> Database::statement(const QString &sql)
{
    requireOpen();
    // A cache hit returns the same shared object, so concurrent holders of the same SQL share one
    // statement.
    const auto found = m_prepared.constFind(sql);
    if (found != m_prepared.constEnd())
        return *found;
    std::shared_ptr<Statement> statement(prepare(sql));
    // Only entries held by the cache alone (use_count 1) are evicted. If all 64 are held
    // elsewhere, nothing goes and the cache grows to 65.
    if (m_prepared.size() >= PreparedLimit)
        m_prepared.removeIf([](const auto &entry) { return entry.value().use_count() == 1; });
    m_prepared.insert(sql, statement);
    return statement;
}

Statement &Database::statement(std::shared_ptr<Statement> &held, const char *text)
{
    // Re-prepares when held is empty or was prepared on another connection, or on this one before
    // it reopened.
    if (!held || !held->isOn(*this))
        held = statement(QString::fromLatin1(text));
    return *held;
}

int Database::execute(const QString &sql, const QVariantList &params)
{
    requireOpen();
    // Parameterless SQL is prepared and discarded, so one-off text never fills the cache.
    if (params.isEmpty())
        return prepare(sql)->run();
    return statement(sql)->run(params);
}

QList<QSqlRecord> Database::select(const QString &sql, const QVariantList &params)
{
    requireOpen();
    if (params.isEmpty())
        return prepare(sql)->records();
    return statement(sql)->records(params);
}

// Scans one character at a time. Quoted text and trigger bodies are copied verbatim, comments are
// dropped, and every other semicolon ends a statement.
QStringList Database::splitScript(const QString &script)
{
    QStringList statements;
    QString current;
    const int n = script.size();
    int i = 0;
    auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            statements << s;
        current.clear();
    };
    // Inside CREATE TRIGGER, semicolons end the body's statements, not the trigger.
    auto inTrigger = [&] {
        static const QRegularExpression re(QStringLiteral("^\\s*CREATE\\s+(TEMP\\s+|TEMPORARY\\s+)?TRIGGER\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
        return re.match(current).hasMatch();
    };
    auto endsWithEnd = [&] {
        static const QRegularExpression re(QStringLiteral("\\bEND\\s*$"), QRegularExpression::CaseInsensitiveOption);
        return re.match(current).hasMatch();
    };
    while (i < n) {
        const QChar c = script.at(i);
        // Quoted strings and identifiers are copied up to their closing character. A doubled
        // quote, as in 'it''s', stays inside the literal; brackets have no doubling.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            current += c;
            ++i;
            while (i < n) {
                const QChar d = script.at(i);
                current += d;
                ++i;
                if (d == close) {
                    if (close != QLatin1Char(']') && i < n && script.at(i) == close) {
                        current += close; // doubled quote inside the literal
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        // A "--" comment is skipped up to the newline, and the newline itself is kept as an
        // ordinary character.
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char(';')) {
            // In "CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET n=1; END;" the first
            // semicolon is kept, because the text so far does not end in END. The second semicolon
            // splits.
            if (inTrigger() && !endsWithEnd()) {
                current += c;
                ++i;
                continue;
            }
            flush();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // Picks up a last statement without a trailing semicolon. Empty pieces, such as those from
    // ";;", are dropped.
    flush();
    return statements;
}

void Database::executeScript(const QString &script)
{
    requireOpen();
    const QStringList statements = splitScript(script);
    // Wraps the script only when no transaction is active here and no statement controls
    // transactions itself.
    bool ownTransaction = !inTransaction();
    for (const QString &s : statements)
        if (isTransactionControl(s))
            ownTransaction = false;
    // One transaction makes a seed script fast; scripts that manage their own
    // transactions run as written.
    if (ownTransaction)
        beginTransaction();
    try {
        for (const QString &s : statements)
            execute(s);
    } catch (...) {
        if (ownTransaction)
            rollback();
        throw;
    }
    if (ownTransaction)
        commit();
}

void Database::beginTransaction()
{
    requireOpen();
    QSqlDatabase db = handle();
    if (!db.transaction())
        throw translate(db.lastError());
    m_inTransaction = true;
}

void Database::commit()
{
    requireOpen();
    if (transactionLost()) {
        // The engine rolled it back when a statement failed; that statement's
        // error was the one to report, not a commit without a transaction.
        m_inTransaction = false;
        // Clearing the flag first means a second commit or rollback sees no transaction.
        throw DbError(rolledBackText());
    }
    QSqlDatabase db = handle();
    if (!db.commit())
        throw translate(db.lastError());
    m_inTransaction = false;
}

void Database::rollback()
{
    requireOpen();
    // There is nothing left to roll back, so the flag is cleared and nothing is thrown.
    if (transactionLost()) {
        m_inTransaction = false;
        return;
    }
    QSqlDatabase db = handle();
    const bool ok = db.rollback();
    // Cleared even when the rollback fails, so the object does not keep claiming a transaction.
    m_inTransaction = false;
    if (!ok)
        throw translate(db.lastError());
}

bool Database::hasTable(const QString &name) const
{
    // Views count as tables here, and names match without regard to case.
    return lookUp(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"),
        name);
}

bool Database::isView(const QString &name) const
{
    return lookUp(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE"), name);
}

bool Database::lookUp(const QString &sql, const QString &name) const
{
    // A closed database answers false instead of throwing.
    if (!m_open)
        return false;
    try {
        // Keeping the statement prepared changes nothing a caller sees.
        return const_cast<Database *>(this)->statement(sql)->first({name}).has_value();
    } catch (const DbError &) {
        return false;
    }
}

DbError Database::translate(const QSqlError &error)
{
    QString text = error.databaseText();
    // Some errors carry only driver text.
    if (text.isEmpty())
        text = error.driverText();
    // Checks run in order and the first match wins: uniqueness, then a missing table, CHECK, NOT
    // NULL, and otherwise the raw text. The native code becomes a number, or 0 when it is not
    // numeric.
    const QString native = error.nativeErrorCode();

    // SQLITE_CONSTRAINT_PRIMARYKEY (1555) and SQLITE_CONSTRAINT_UNIQUE (2067).
    if (text.contains(QLatin1String("UNIQUE constraint failed")) || text.contains(QLatin1String("is not unique"))
        || text.contains(QLatin1String("must be unique")) || native == QLatin1String("2067")
        || native == QLatin1String("1555"))
        return DbError(DuplicateText, DbError::DuplicateKeyCode);

    // Captures up to the first whitespace, so "no such table: main.Orders" reports 'Orders'.
    static const QRegularExpression noTable(QStringLiteral("no such table: ([^\\s]+)"));
    const QRegularExpressionMatch m = noTable.match(text);
    if (m.hasMatch())
        return DbError(QStringLiteral("Cannot find the input table or query '%1'. Make sure it exists "
                                      "and that its name is spelled correctly.")
                           .arg(stripSchema(m.captured(1))));

    // The schema's only CHECK rules are the column widths.
    if (text.contains(QLatin1String("CHECK constraint failed")))
        return DbError(FieldTooSmallText, native.toInt());

    // The capture keeps the table prefix, so "NOT NULL constraint failed: Orders.Qty" names
    // 'Orders.Qty'.
    static const QRegularExpression notNull(QStringLiteral("NOT NULL constraint failed: ([^\\s]+)"));
    const QRegularExpressionMatch nn = notNull.match(text);
    if (nn.hasMatch())
        return DbError(QStringLiteral("The field '%1' cannot contain a Null value because the Required property "
                                      "for this field is set to True. Enter a value in this field.")
                           .arg(nn.captured(1)),
                       native.toInt());

    return DbError(text, native.toInt());
}

QString Database::rolledBackText()
{
    return QStringLiteral("The transaction was rolled back after an earlier error; its changes were not saved.");
}

QString Database::closedDatabaseText()
{
    return QStringLiteral("Cannot perform this operation on a closed database");
}
