#include "frmCore.h"

#include "ReportForm.h"
#include "ReportPreview.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUrl>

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
    , m_connectionName(QStringLiteral("ReportsPritnersDB%1").arg(++g_connectionSerial))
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
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromUtf8(sql)))
        fail(query.lastError().databaseText());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec())
        fail(query.lastError().databaseText());
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i));
    Report::Rows rows(columns);
    while (query.next()) {
        QStringList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = query.value(i);
            row.append(value.isNull() ? QString() : value.toString());
        }
        rows.append(std::move(row));
    }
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
