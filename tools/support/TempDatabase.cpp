/*
 * Gives each test a temporary folder holding freshly built database files and an empty
 * DBUpdates.ini, all made in the constructor and removed with the folder. The fixture calls open a
 * private, uniquely named connection for each call through withConnection and close it afterwards.
 * createDMod fills the unset fields of the caller's options so that the module points at these
 * files.
 */
#include "TempDatabase.h"

#include "Database.h"
#include "FreshDatabase.h"
#include "Prompter.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>

namespace {

// Gives each private connection a distinct name, atomically, so names never repeat within the
// process.
QAtomicInt g_fixtureSerial;

// Runs fn on a private connection to file, closed again afterwards.
template <typename Fn> auto withConnection(const QString &file, Fn fn)
{
    Database db(QStringLiteral("TempDatabase%1").arg(g_fixtureSerial.fetchAndAddRelaxed(1)));
    db.open(file);
    // The closer runs after fn returns or throws, so the connection never stays open.
    struct Closer {
        Database &db;
        ~Closer() { db.close(); }
    } closer{db};
    return fn(db);
}

QVariantList addressBytes(const QString &address)
{
    QVariantList bytes;
    const QStringList parts = address.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        bytes << (i < parts.size() ? QVariant(parts.at(i).toInt()) : QVariant());
    return bytes;
}

} // namespace

TempDatabase::TempDatabase(bool withReports)
{
    // Fails before any file is created.
    if (!m_dir.isValid())
        throw DbError(QStringLiteral("Cannot create a temporary folder"));
    createVantrelDatabase(printersFile());
    // Without reports, Reports.mdb is absent, though reportsFile() still names its path.
    if (withReports)
        createReportsDatabase(reportsFile());
    // Writes an empty DBUpdates.ini.
    writeUpdates(QString());
}

TempDatabase::~TempDatabase() = default;

QString TempDatabase::dir() const
{
    return m_dir.path();
}
QString TempDatabase::printersFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("Vantrel.mdb"));
}
QString TempDatabase::reportsFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("Reports.mdb"));
}
QString TempDatabase::updatesFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("DBUpdates.ini"));
}

void TempDatabase::writeUpdates(const QString &iniText) const
{
    QFile file(updatesFile());
    // Truncate replaces any earlier contents whole.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("Cannot write '%1'").arg(updatesFile()));
    file.write(iniText.toUtf8());
}

TDMod::Options TempDatabase::dmodOptions() const
{
    TDMod::Options options;
    options.printersFile = printersFile();
    options.reportsFile = reportsFile();
    options.appDir = dir();
    options.quitOnTerminate = false;
    return options;
}

std::unique_ptr<TDMod> TempDatabase::createDMod(TDMod::Options options, Prompter *prompter) const
{
    const TDMod::Options defaults;
    // A field still equal to a default-built Options counts as unset and is pointed at this
    // folder's file.
    if (options.printersFile == defaults.printersFile)
        options.printersFile = printersFile();
    if (options.reportsFile == defaults.reportsFile)
        options.reportsFile = reportsFile();
    if (options.appDir.isEmpty())
        options.appDir = dir();
    // An unset user gets a fixed name and an unset password becomes an empty string, so both are
    // always set.
    if (!options.user)
        options.user = QStringLiteral("Tarveth");
    if (!options.password)
        options.password = QString();
    options.quitOnTerminate = false;
    // Without a prompter the module takes whichever one Prompter::current() returns now.
    return std::make_unique<TDMod>(options, prompter ? *prompter : Prompter::current());
}

int TempDatabase::execute(const QString &sql, const QVariantList &params, bool reports) const
{
    // Each call opens and closes its own connection, so it can run while a data module holds the
    // files.
    return withConnection(reports ? reportsFile() : printersFile(),
                          [&](Database &db) { return db.execute(sql, params); });
}

QList<QSqlRecord> TempDatabase::select(const QString &sql, const QVariantList &params, bool reports) const
{
    return withConnection(reports ? reportsFile() : printersFile(),
                          [&](Database &db) { return db.select(sql, params); });
}

QStringList TempDatabase::rowTexts(const QStringList &queries) const
{
    QStringList rows;
    for (const QString &sql : queries) {
        for (const QSqlRecord &record : select(sql)) {
            QStringList fields;
            for (int i = 0; i < record.count(); ++i)
                fields << record.value(i).toString();
            // A row with 'SN1' and 'Ready' becomes "SN1|Ready"; a null value becomes empty text.
            rows << fields.join(QLatin1Char('|'));
        }
    }
    return rows;
}

void TempDatabase::addPrinter(const QString &printerId, const QString &address, const QString &name,
                              const QString &location, const QString &status, const QString &type,
                              const QString &firmware) const
{
    // The order follows the placeholders: id, status, four address bytes, name, location, type,
    // firmware; New is always 0.
    QVariantList params{printerId, status};
    params << addressBytes(address);
    params << name << location << type << firmware;
    execute(QStringLiteral("INSERT INTO tblPrinterInfo (PrinterID, PrinterStatus, IPByte1, IPByte2, IPByte3, "
                           "IPByte4, PrinterName, PrinterLocation, PrinterType, FirmwareVersion, New) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            params);
}

void TempDatabase::addPrinters(int count) const
{
    // All rows share one connection and one transaction.
    withConnection(printersFile(), [&](Database &db) {
        db.beginTransaction();
        for (int n = 1; n <= count; ++n)
            db.execute(QStringLiteral("INSERT INTO tblPrinterInfo (PrinterID, PrinterStatus, IPByte1, IPByte2, "
                                      "IPByte3, IPByte4, PrinterName, PrinterLocation, PrinterType, "
                                      "FirmwareVersion, New) VALUES (?, 'Ready', 10, ?, ?, ?, ?, ?, 'TH2', '1.00', 0)"),
                       {QStringLiteral("P%1").arg(n, 5, 10, QLatin1Char('0')), (n >> 16) & 0xFF, (n >> 8) & 0xFF,
                        n & 0xFF, QStringLiteral("Printer %1").arg(n), QStringLiteral("Site %1").arg(n % 17)});
        db.commit();
        // withConnection returns fn's result, so the lambda must return a value.
        return 0;
    });
}
