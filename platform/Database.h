#pragma once

#include "DbError.h"
#include "Statement.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

#include <memory>

class QSqlError;
struct sqlite3;

// One connection to an SQLite database file. Every failure is thrown as a
// DbError carrying the texts and codes the console's callers test for.
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(const QString &connectionName, QObject *parent = nullptr);
    ~Database() override;

    // Opens an existing file; a missing or unreadable file is an error (the
    // file is never created here). User and password are kept for parity with
    // servers that check them; SQLite has none.
    void open(const QString &fileName, const QString &user = QString(), const QString &password = QString());
    // Closes the connection; every dataset on it closes first (aboutToClose).
    void close();
    bool isOpen() const;
    QString fileName() const { return m_fileName; }
    QString connectionName() const { return m_connectionName; }

    // The statement for `sql`, prepared now or kept from an earlier call:
    // a burst of answers runs the same few statements thousands of times,
    // and parsing each again cost more than running it. A closed database
    // or a statement SQLite refuses is thrown as DbError. The statement is
    // finalized when the connection closes, whoever holds it.
    std::shared_ptr<Statement> statement(const QString &sql);
    // `held` while it is still prepared on this connection; otherwise the
    // statement for `text`, kept in `held` for the next call.
    Statement &statement(std::shared_ptr<Statement> &held, const char *text);

    // Runs SQL that returns no rows, binding params in the order of the
    // marks (? or :name alike). Returns the number of rows affected.
    // Statements with values to bind are kept prepared (statement()).
    int execute(const QString &sql, const QVariantList &params = {});
    // Runs a SELECT and returns its rows as Qt's driver gives them.
    QList<QSqlRecord> select(const QString &sql, const QVariantList &params = {});
    // Runs a script of several statements separated by ";" at line ends.
    void executeScript(const QString &script);

    void beginTransaction();
    void commit();
    void rollback();
    // Also false once the engine has rolled the transaction back itself (a
    // full disk does that to a whole transaction, not only its statement).
    bool inTransaction() const;
    // A transaction begun here that the engine has rolled back itself.
    bool transactionLost() const;
    // The engine opened the file for reading only (the file or its folder
    // was write-protected then); it stays so until opened again.
    bool isReadOnly() const;

    bool hasTable(const QString &name) const;
    bool isView(const QString &name) const;
    QSqlDatabase handle() const;
    // The rows the connection changed since it opened, and the rowid of the
    // row it inserted last (0 before any).
    qint64 totalChanges() const;
    qint64 lastInsertRowid() const;
    // Splits a script into its statements (quotes, comments and trigger
    // bodies respected), without the separating semicolons.
    static QStringList splitScript(const QString &script);

    // Turns a driver error into the console's error: unique-key refusals carry
    // "duplicate values", "duplicate data" and DbError::DuplicateKeyCode, a
    // missing table "Cannot find the input table", a closed connection
    // "Cannot perform this operation on a closed database".
    static DbError translate(const QSqlError &error);
    static QString closedDatabaseText();
    // What commit() throws for a transaction the engine has rolled back.
    static QString rolledBackText();

    // Statements kept prepared at most; past it those no one holds are let go.
    static constexpr int PreparedLimit = 64;

signals:
    void aboutToClose();
    void opened();

private:
    friend class Statement;

    void requireOpen() const;
    // Whether `sql` finds a row for `name`; false on any failure.
    bool lookUp(const QString &sql, const QString &name) const;
    // A statement on this connection, kept by no cache.
    std::unique_ptr<Statement> prepare(const QString &sql);
    // A statement being destroyed before the connection closes.
    void forget(Statement *statement) { m_live.remove(statement); }

    QString m_connectionName;
    QString m_sqlName; // unique Qt connection name behind connectionName
    QString m_fileName;
    bool m_open = false;
    bool m_inTransaction = false;
    sqlite3 *m_engine = nullptr; // the open connection's own handle
    QHash<QString, std::shared_ptr<Statement>> m_prepared;
    QSet<Statement *> m_live; // every statement prepared on the connection
};
