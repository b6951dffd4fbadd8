#include "frmCore.h"

#include "ReportForm.h"
#include "ReportPreview.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

QAtomicInteger<quint64> g_connectionSerial;

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// The console's settings file; the library reads the database account there.
QString settingsFile()
{
    const QString fromEnvironment = qEnvironmentVariable("VANTREL_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tarveth/Vantrel.ini");
}

} // namespace

TCoreForm::TCoreForm(const QString &databaseFile)
    : m_file(databaseFile)
    // The holder's address besides the serial: a second copy of this code in
    // the process (a test that also loads the library) counts on its own.
    , m_connectionName(QStringLiteral("ReportsPritnersDB%1_%2").arg(++g_connectionSerial).arg(quintptr(this), 0, 16))
{
}

TCoreForm::~TCoreForm()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void TCoreForm::connect()
{
    if (m_connected)
        return;
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Database"));
    const QString user = settings.value(QStringLiteral("User"), QStringLiteral("Tarveth")).toString();
    const QString password = settings.value(QStringLiteral("Password")).toString();

    const QFileInfo info(m_file);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // Read only: the reports never write, and a missing file is an error
        // rather than a new empty database.
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + QStringLiteral("?mode=ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
        // SQLite keeps no accounts; the settings' account is handed over as a server would take it.
        if (!db.open(user, password)) {
            failure = QStringLiteral("Could not open file '%1': %2")
                          .arg(info.absoluteFilePath(), db.lastError().databaseText());
        } else {
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure = QStringLiteral("Unrecognized database format '%1': %2")
                              .arg(info.absoluteFilePath(), probe.lastError().databaseText());
        }
        if (!failure.isEmpty())
            db.close();
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        fail(failure);
    }
    m_connected = true;
}

Report::Rows TCoreForm::select(const char *sql, const QVariantMap &params)
{
    connect();
    // Straight from SQLite: a report reads every row once, as text, and the
    // driver's per-value variants would cost more than the query itself.
    const QVariant handle = QSqlDatabase::database(m_connectionName, false).driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        fail(QStringLiteral("The report library needs an SQLite connection."));
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    const auto finalize = qScopeGuard([stmt] { sqlite3_finalize(stmt); });
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QByteArray name = ':' + it.key().toUtf8();
        const int index = sqlite3_bind_parameter_index(stmt, name.constData());
        if (index == 0)
            fail(QStringLiteral("Parameter %1 not found").arg(it.key()));
        const QByteArray value = it.value().toString().toUtf8();
        sqlite3_bind_text(stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    QStringList columns;
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i)
        columns.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    Report::Rows rows(columns);
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            row.append(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)) : QString());
        }
        rows.append(std::move(row));
    }
    if (step != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    return rows;
}

void RunReport(int reportNumber, const QStringList &params)
{
    // Declared first so it goes last: the report form closes its dataset
    // before the holder closes the connection, also when something throws.
    TCoreForm core;
    std::unique_ptr<TReportForm> form = createReportForm(reportNumber, core, params);
    if (!form)
        return;
    const std::unique_ptr<Report::Document> document = form->document();
    ReportPreview::run(*document);
}

const char *ReportsVersion()
{
    return REPORTS_VERSION;
}
