/*
 * Builds and runs the data module: the constructor creates both connections and every dataset in
 * build, opens the printer database and refuses it without tblPrinterInfo, then publishes itself
 * as DMod and runs DataModuleCreate. DataModuleCreate opens the reports database, applies the
 * pending sections of DBUpdates.ini in one transaction, resets every printer status and opens the
 * main datasets, masters first. The remaining methods are handlers wired to datasets in build, the
 * calculated address fields and the writes of tblUploadErrors.
 */
#include "frmDMod.h"

#include "CompactEngine.h"
#include "Prompter.h"
#include "SqlTexts.h"
#include "UpdatesFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Published only after the printer database opened and passed the table check, just before
// DataModuleCreate, so its handlers can reach the module.
TDMod *DMod = nullptr;

namespace {

// Bytes 10, NULL, 0, 5 give '10..0.5'; 15 characters hold the widest address, 255.255.255.255.
QString ipText(const Dataset::Record &record, const QString (&names)[4])
{
    QString text;
    text.reserve(15);
    for (int i = 0; i < 4; ++i) {
        if (i)
            text += QLatin1Char('.');
        const QVariant v = record.value(names[i]);
        if (!v.isNull())
            text += QString::number(v.toLongLong());
    }
    return text;
}

} // namespace

TDMod::TDMod(const Options &options, Prompter &prompter, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_prompter(prompter)
{
    // Unset credentials become empty strings, so the dereferences below always see a value.
    if (m_options.appDir.isEmpty())
        m_options.appDir = QCoreApplication::applicationDirPath();
    if (!m_options.user)
        m_options.user = QString();
    if (!m_options.password)
        m_options.password = QString();
    build();
    // The printer database belongs to the module's construction: without it
    // there is no module (the caller reports the error and ends).
    try {
        PrintersDB->open(m_options.printersFile, *m_options.user, *m_options.password);
        requirePrinterTables();
    } catch (...) {
        PrintersDB->close();
        delete JROJetEngine;
        JROJetEngine = nullptr;
        throw;
    }
    DMod = this;
    try {
        // Only DbError is caught here; any other exception still leaves the constructor.
        DataModuleCreate(this);
    } catch (const DbError &error) {
        m_prompter.message(Prompter::Kind::Error, error.text());
    }
}

TDMod::~TDMod()
{
    // The connections are closed before the engine is freed; the datasets and connections
    // themselves are deleted afterwards as QObject children.
    DataModuleDestroy(this);
    delete JROJetEngine;
    JROJetEngine = nullptr;
    // Cleared only if this instance is the published one.
    if (DMod == this)
        DMod = nullptr;
}

void TDMod::build()
{
    // Every object made here except the compact engine takes this module as parent.
    PrintersDB = new Database(QStringLiteral("PrintersDB"), this);
    ReportsDB = new Database(QStringLiteral("ReportsDB"), this);
    JROJetEngine = new CompactEngine;

    auto make = [this](Database *db, const char *name) { return new Dataset(db, QLatin1String(name), this); };

    PrinterInfo = make(PrintersDB, "PrinterInfo");
    PrinterInfo->setQuery(QLatin1String(SqlTexts::PrinterList));
    // Rows are read through the joined list but written to tblPrinterInfo by PrinterID;
    // ProfileName is not a written column, so profiles change through other statements.
    PrinterInfo->setUpdateTable(QStringLiteral("tblPrinterInfo"), {QStringLiteral("PrinterID")},
                                {QStringLiteral("PrinterID"), QStringLiteral("PrinterStatus"),
                                 QStringLiteral("IPByte1"), QStringLiteral("IPByte2"), QStringLiteral("IPByte3"),
                                 QStringLiteral("IPByte4"), QStringLiteral("PrinterName"),
                                 QStringLiteral("PrinterLocation"), QStringLiteral("PrinterType"),
                                 QStringLiteral("FirmwareVersion"), QStringLiteral("New")});
    PrinterInfo->addCalculatedField(
        QStringLiteral("IPAddr"), &TDMod::PrinterInfoCalcFields,
        {QStringLiteral("IPByte1"), QStringLiteral("IPByte2"), QStringLiteral("IPByte3"), QStringLiteral("IPByte4")});
    PrinterInfo->setFieldOrder({QStringLiteral("PrinterID"), QStringLiteral("IPByte1"), QStringLiteral("IPByte2"),
                                QStringLiteral("IPByte3"), QStringLiteral("IPByte4"), QStringLiteral("PrinterName"),
                                QStringLiteral("PrinterLocation"), QStringLiteral("PrinterType"),
                                QStringLiteral("FirmwareVersion"), QStringLiteral("ProfileName"), QStringLiteral("New"),
                                QStringLiteral("IPAddr"), QStringLiteral("PrinterStatus")});
    // The grid's sort key of each column.
    const struct {
        const char *field;
        int tag;
    } tags[] = {
        {"PrinterStatus", 1},   {"IPAddr", 2},      {"PrinterName", 3},     {"PrinterType", 4},
        {"PrinterLocation", 5}, {"ProfileName", 6}, {"FirmwareVersion", 7},
    };
    for (const auto &t : tags)
        PrinterInfo->setFieldTag(QLatin1String(t.field), t.tag);

    Profiles = make(PrintersDB, "Profiles");
    Profiles->setTable(QStringLiteral("tblProfiles"), QStringLiteral("ProfileID"));
    // Deleting a profile first detaches the printers using it.
    Profiles->beforeDelete = [this](Dataset &ds) { ProfilesBeforeDelete(ds); };

    OIDTable = make(PrintersDB, "OIDTable");
    OIDTable->setTable(QStringLiteral("tblOID"));

    CmtyNamesTable = make(PrintersDB, "CmtyNamesTable");
    CmtyNamesTable->setTable(QStringLiteral("tblCommunityNames"));

    ProfileSetables = make(PrintersDB, "ProfileSetables");
    ProfileSetables->setTable(QStringLiteral("qryProfileSetable"));

    ProfileDetails = make(PrintersDB, "ProfileDetails");
    ProfileDetails->setTable(QStringLiteral("tblProfileDetails"));

    ProfileSetList = make(PrintersDB, "ProfileSetList");
    ProfileSetList->setQuery(QLatin1String(SqlTexts::qryProfileSetList));
    // While ProID is NULL the query returns no rows, since '= NULL' is never true in SQL.
    ProfileSetList->setParameter(QStringLiteral("ProID"), QVariant());

    ReportsTable = make(ReportsDB, "ReportsTable");
    ReportsTable->setTable(QStringLiteral("tblReports"), QStringLiteral("ReportName"));

    ParamsTable = make(ReportsDB, "ParamsTable");
    ParamsTable->setTable(QStringLiteral("tblParams"), QStringLiteral("ParamSeq"));
    ParamsTable->setMaster(ReportsTable, QStringLiteral("ReportID"), QStringLiteral("ReportID"));
    ParamsTable->afterScroll = [this](Dataset &ds) { ParamsTableAfterScroll(ds); };

    SMTPServers = make(PrintersDB, "SMTPServers");
    SMTPServers->setTable(QStringLiteral("tblSMTPSevers"));

    AddrBook = make(PrintersDB, "AddrBook");
    AddrBook->setTable(QStringLiteral("tblAddrBook"), QStringLiteral("RecipName"));
    // A stored entry keeps its place until the next read; the book is shown
    // in name order, so it is read again at once, staying on that entry.
    AddrBook->afterPost = [](Dataset &book) {
        const QVariant key = book.value(QStringLiteral("AddrID"));
        book.requery();
        // A row without an AddrID is not looked for after the re-read.
        if (!key.isNull())
            book.locate(QStringLiteral("AddrID"), key);
    };

    EMailOptions = make(PrintersDB, "EMailOptions");
    EMailOptions->setTable(QStringLiteral("tblEMailOptions"));
    // EMailOptions follows the current printer and BookEOpts the current options row, so moving in
    // the printer list narrows both.
    EMailOptions->setMaster(PrinterInfo, QStringLiteral("PrinterID"), QStringLiteral("PrinterID"));

    BookEOpts = make(PrintersDB, "BookEOpts");
    BookEOpts->setTable(QStringLiteral("tblBookEOpts"));
    BookEOpts->setMaster(EMailOptions, QStringLiteral("EMailOptID"), QStringLiteral("EMailOptID"));
    // RecipName is taken from the AddrBook row whose AddrID matches the row's AddrID.
    BookEOpts->addLookupField(QStringLiteral("RecipName"), AddrBook, QStringLiteral("AddrID"), QStringLiteral("AddrID"),
                              QStringLiteral("RecipName"));
    BookEOpts->onPostError = [this](Dataset &ds, const DbError &error) { return BookEOptsADOError(ds, error); };

    EMailLookup = make(PrintersDB, "EMailLookup");
    EMailLookup->setQuery(QLatin1String(SqlTexts::qryEMailLookup));
    // All four start NULL, so the query matches nothing until an address is bound.
    for (const char *p : {"IPByte1", "IPByte2", "IPByte3", "IPByte4"})
        EMailLookup->setParameter(QLatin1String(p), QVariant());

    RecipList = make(PrintersDB, "RecipList");
    RecipList->setTable(QStringLiteral("qryRecipList"));
    RecipList->setMaster(EMailLookup, QStringLiteral("EMailOptID"), QStringLiteral("EMailOptID"));

    UploadErrors = make(PrintersDB, "UploadErrors");
    UploadErrors->setTable(QStringLiteral("tblUploadErrors"));

    StatusUpdate = make(PrintersDB, "StatusUpdate");
    StatusUpdate->setQuery(QLatin1String(SqlTexts::qryStatusUpdate));
    StatusUpdate->setParameter(QStringLiteral("UpdValue"), QVariant());
    StatusUpdate->setParameter(QStringLiteral("PrinterID"), QVariant());

    IPList = make(PrintersDB, "IPList");
    IPList->setTable(QStringLiteral("qryIPList"));

    DBUpdatesTable = make(PrintersDB, "DBUpdatesTable");
    DBUpdatesTable->setTable(QStringLiteral("tblDBUpdates"));

    RelayAgentQuery = make(PrintersDB, "RelayAgentQuery");
    // Read ordered by address; stores find the row by its own key, since two
    // agents may agree in every value.
    RelayAgentQuery->setTable(QStringLiteral("tblRelayAgents"), QLatin1String(SqlTexts::RelayAgentOrder));
    RelayAgentQuery->addCalculatedField(QStringLiteral("IpAddr"), &TDMod::RelayAgentQueryCalcFields);
    RelayAgentQuery->setFieldOrder({QStringLiteral("Byte1"), QStringLiteral("Byte2"), QStringLiteral("Byte3"),
                                    QStringLiteral("Byte4"), QStringLiteral("IpAddr"), QStringLiteral("Port"),
                                    QStringLiteral("Description")});
}

void TDMod::requirePrinterTables()
{
    // An empty or foreign file opens as a database without tables; writing
    // the update table into it would make it look like an emptied one.
    if (PrintersDB->statement(QLatin1String(SqlTexts::PrinterTableExists))->first())
        return;
    // The absolute path shows where a relative name, resolved against the working directory, led.
    throw DbError(QStringLiteral("'%1' is not a printer database: it has no table 'tblPrinterInfo'. "
                                 "The file was left unchanged.")
                      .arg(QFileInfo(m_options.printersFile).absoluteFilePath()));
}

void TDMod::setAppDir(const QString &dir)
{
    // Takes effect at the next ApplyDBUpdates; nothing is reopened.
    m_options.appDir = dir;
}

void TDMod::requestTerminate()
{
    // Set before the signal so slots already read terminateRequested() as true; quit is queued, so
    // it acts only once the event loop runs, and is skipped without an application object.
    m_terminateRequested = true;
    emit terminationRequested();
    if (m_options.quitOnTerminate && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void TDMod::reopen(Dataset *dataset)
{
    // An open dataset is re-read in place, a closed one opened.
    if (dataset->isOpen())
        dataset->requery();
    else
        dataset->open();
}

void TDMod::DataModuleCreate(QObject *sender)
{
    Q_UNUSED(sender);
    // Each connection opens only when closed, so PrintersDB, already open from the constructor, is
    // not opened again.
    if (!PrintersDB->isOpen())
        PrintersDB->open(m_options.printersFile, m_options.user.value_or(QString()),
                         m_options.password.value_or(QString()));
    if (!ReportsDB->isOpen())
        ReportsDB->open(m_options.reportsFile, m_options.user.value_or(QString()),
                        m_options.password.value_or(QString()));
    if (!PrintersDB->isOpen())
        return;
    // ApplyDBUpdates has already shown its error; the status reset and the dataset opens are
    // skipped.
    if (!ApplyDBUpdates()) {
        requestTerminate();
        return;
    }
    // The reset is written before PrinterInfo is read, so the list opens with every status
    // 'Unknown'.
    PrintersDB->execute(QLatin1String(SqlTexts::ResetAllStatus));
    // Masters before their details, AddrBook before the lookup in BookEOpts.
    for (Dataset *ds : {PrinterInfo, Profiles, CmtyNamesTable, OIDTable, ProfileSetables, ProfileDetails, SMTPServers,
                        AddrBook, EMailOptions, BookEOpts, RelayAgentQuery})
        reopen(ds);
}

void TDMod::DataModuleDestroy(QObject *sender)
{
    Q_UNUSED(sender);
    // Each connection is closed only if it exists and is open, so a second call does nothing.
    if (PrintersDB && PrintersDB->isOpen())
        PrintersDB->close();
    if (ReportsDB && ReportsDB->isOpen())
        ReportsDB->close();
}

QVariant TDMod::PrinterInfoCalcFields(const Dataset::Record &record)
{
    // Static so the names are built once, not per row.
    static const QString names[4] = {QStringLiteral("IPByte1"), QStringLiteral("IPByte2"), QStringLiteral("IPByte3"),
                                     QStringLiteral("IPByte4")};
    return ipText(record, names);
}

QVariant TDMod::RelayAgentQueryCalcFields(const Dataset::Record &record)
{
    static const QString names[4] = {QStringLiteral("Byte1"), QStringLiteral("Byte2"), QStringLiteral("Byte3"),
                                     QStringLiteral("Byte4")};
    return ipText(record, names);
}

void TDMod::ProfilesBeforeDelete(Dataset &dataset)
{
    const QVariant id = dataset.value(QStringLiteral("ProfileID"));
    // The id is bound as an integer, or NULL when the row has none; NULL matches no printer, so
    // nothing is cleared then.
    PrintersDB->execute(QLatin1String(SqlTexts::ClearProfile), {id.isNull() ? QVariant() : QVariant(id.toLongLong())});
    // Re-read so ProfileName no longer shows the profile being deleted.
    if (PrinterInfo->isOpen())
        PrinterInfo->requery();
}

void TDMod::ClearUploadErrors()
{
    // An empty table needs no write; a commit can cost the GUI thread a disk flush.
    if (PrintersDB->statement(QLatin1String(SqlTexts::AnyUploadError))->first())
        PrintersDB->execute(QLatin1String(SqlTexts::ClearUploadErrors));
    if (UploadErrors->isOpen())
        UploadErrors->requery();
}

// Texts are cut rather than refused: a 20-character address keeps only its first 15 characters.
void TDMod::AddUploadError(const QString &address, const QString &fileName, const QString &errorText,
                           const QString &errorTime)
{
    // The column sizes of tblUploadErrors.
    PrintersDB->execute(QLatin1String(SqlTexts::InsertUploadError),
                        {address.left(15), fileName.left(255), errorText.left(50), errorTime.left(50)});
    if (UploadErrors->isOpen())
        UploadErrors->requery();
}

void TDMod::ParamsTableAfterScroll(Dataset &dataset)
{
    const QString field = QStringLiteral("ParamValue");
    // A NULL ParamMask gives an empty mask and a NULL ParamRequired false; the hint is emitted on
    // every scroll, as "Hint: " alone when ParamHint is empty.
    dataset.setFieldEditMask(field, dataset.value(QStringLiteral("ParamMask")).toString());
    dataset.setFieldRequired(field, dataset.value(QStringLiteral("ParamRequired")).toBool());
    emit paramHint(QStringLiteral("Hint: ") + dataset.value(QStringLiteral("ParamHint")).toString());
}

Dataset::ErrorAction TDMod::BookEOptsADOError(Dataset &dataset, const DbError &error)
{
    // The pending row is dropped whatever the error; only a text holding 'duplicate data' becomes
    // the box and Abort, any other error gives Fail.
    dataset.cancel();
    if (error.text().contains(QLatin1String("duplicate data"))) {
        m_prompter.message(Prompter::Kind::Error, QStringLiteral("Recipient Already Added!"), Prompter::Ok);
        return Dataset::ErrorAction::Abort;
    }
    return Dataset::ErrorAction::Fail;
}

bool TDMod::ApplyDBUpdates()
{
    // Probe for the record table; its errors are never reported.
    bool tableMissing = false;
    // Success or any other error leaves tableMissing false; the table counts as missing only when
    // the upper-cased error text holds that phrase.
    try {
        PrintersDB->execute(QLatin1String(SqlTexts::DBUpdatesProbe));
    } catch (const DbError &error) {
        tableMissing = error.text().toUpper().contains(QLatin1String("CANNOT FIND THE INPUT TABLE"));
    }

    // began tells the handler whether a roll-back may be due; a failing beginTransaction leaves
    // nothing to undo.
    bool began = false;
    try {
        PrintersDB->beginTransaction();
        began = true;
        if (tableMissing)
            PrintersDB->execute(QLatin1String(SqlTexts::CreateDBUpdates));

        // A missing file has no sections, so only the commit runs; a file beyond the limits throws
        // before any update statement.
        const UpdatesFile file = UpdatesFile::read(QDir(m_options.appDir).filePath(QStringLiteral("DBUpdates.ini")));
        DBUpdatesTable->open();
        try {
            for (const QString &section : file.sectionNames()) {
                const QString name = UpdatesFile::recordName(section);
                // A section already in the record table is skipped; sections run in file order.
                if (DBUpdatesTable->locate(QStringLiteral("UpdateName"), name))
                    continue;
                for (const QString &statement : file.statements(section)) {
                    // One statement per entry: a second one would otherwise be dropped unseen.
                    if (Database::splitScript(statement).size() > 1)
                        throw DbError(QStringLiteral("Characters found after end of SQL statement."));
                    PrintersDB->execute(statement);
                }
                // The record is posted only after all of the section's statements ran, so a
                // failing section leaves no record and, once rolled back, runs again next time.
                DBUpdatesTable->append();
                DBUpdatesTable->setValue(QStringLiteral("UpdateName"), name.left(UpdatesFile::MaxNameLength));
                DBUpdatesTable->post();
            }
            PrintersDB->commit();
        } catch (...) {
            // A half-made record is dropped and the table closed before the outer handler reports
            // and rolls back.
            DBUpdatesTable->cancel();
            DBUpdatesTable->close();
            throw;
        }
        DBUpdatesTable->close();
        return true;
    } catch (const DbError &error) {
        // Every DbError from beginTransaction to commit ends here: the box comes first, then a
        // roll-back if the transaction is still open.
        m_prompter.message(Prompter::Kind::Error, QStringLiteral("Error Appling Metadata Changes:\n\r") + error.text(),
                           Prompter::Ok);
        if (began && PrintersDB->inTransaction()) {
            try {
                PrintersDB->rollback();
            } catch (const DbError &) {
                // The box has been shown; a failed roll-back leaves nothing to add.
            }
        }
        // false makes DataModuleCreate request termination.
        return false;
    }
}
