#pragma once

#include "Database.h"
#include "Dataset.h"

#include <QObject>
#include <QString>

#include <optional>

class CompactEngine;
class Prompter;

// The data module: the one owner of both database connections and of every
// dataset of the console. One instance, DMod, exists for the whole run.
//
// Construction opens PrintersDB and throws DbError (text naming the file)
// when it cannot, or when the file holds no printer table (an empty or
// foreign file is refused, never written); nothing is left behind then. It then runs DataModuleCreate;
// an error there is shown through its prompter and construction goes on, with
// the datasets not yet opened left closed. When the schema updates fail the
// module asks the application to end: terminateRequested() turns true,
// terminationRequested() is emitted and, unless Options::quitOnTerminate is
// false, QCoreApplication::quit() is queued, so the program ends once its
// event loop runs. The program entry may also test terminateRequested()
// right after construction and return before showing anything.
class TDMod : public QObject
{
    Q_OBJECT
public:
    struct Options {
        // Relative names resolve against the working directory.
        QString printersFile = QStringLiteral("Vantrel.mdb");
        QString reportsFile = QStringLiteral("Reports.mdb");
        // Folder of "DBUpdates.ini"; empty means the program's folder.
        QString appDir;
        // Credentials; unset means none (the program entry reads them from
        // the "Database" settings).
        std::optional<QString> user;
        std::optional<QString> password;
        bool quitOnTerminate = true;
    };

    // The module's boxes, and those of what works on it, go through prompter.
    TDMod(const Options &options, Prompter &prompter, QObject *parent = nullptr);
    ~TDMod() override;

    Prompter &prompter() const { return m_prompter; }

    // --- connections --------------------------------------------------------
    Database *PrintersDB = nullptr;
    Database *ReportsDB = nullptr;

    // --- datasets (all on PrintersDB except ReportsTable and ParamsTable) ----
    Dataset *PrinterInfo = nullptr; // printer list query; IPAddr calculated
    Dataset *Profiles = nullptr; // tblProfiles by ProfileID
    Dataset *OIDTable = nullptr; // tblOID
    Dataset *CmtyNamesTable = nullptr; // tblCommunityNames
    Dataset *ProfileSetables = nullptr; // qryProfileSetable (read only)
    Dataset *ProfileDetails = nullptr; // tblProfileDetails
    Dataset *ProfileSetList = nullptr; // qryProfileSetList, parameter ProID
    Dataset *ReportsTable = nullptr; // tblReports by ReportName
    Dataset *ParamsTable = nullptr; // tblParams, detail of ReportsTable, by ParamSeq
    Dataset *SMTPServers = nullptr; // tblSMTPSevers
    Dataset *AddrBook = nullptr; // tblAddrBook by RecipName
    Dataset *EMailOptions = nullptr; // tblEMailOptions, detail of PrinterInfo
    Dataset *BookEOpts = nullptr; // tblBookEOpts, detail of EMailOptions; RecipName lookup
    Dataset *EMailLookup = nullptr; // qryEMailLookup, parameters IPByte1..IPByte4
    Dataset *RecipList = nullptr; // qryRecipList, detail of EMailLookup (read only)
    Dataset *UploadErrors = nullptr; // tblUploadErrors
    Dataset *StatusUpdate = nullptr; // qryStatusUpdate, an action: execute()
    Dataset *IPList = nullptr; // qryIPList (read only)
    Dataset *DBUpdatesTable = nullptr; // tblDBUpdates
    Dataset *RelayAgentQuery = nullptr; // relay agents by address; IpAddr calculated

    // Writes a compacted copy of a database into a new file.
    CompactEngine *JROJetEngine = nullptr;

    // --- handlers -----------------------------------------------------------
    // Opens the connections, applies the schema updates, resets every status to
    // "Unknown" and (re)opens the datasets at their first rows. Throws DbError.
    void DataModuleCreate(QObject *sender = nullptr);
    void DataModuleDestroy(QObject *sender = nullptr);
    // IPAddr of PrinterInfo and IpAddr of RelayAgentQuery: the four bytes
    // joined with dots, a NULL byte giving an empty piece.
    static QVariant PrinterInfoCalcFields(const Dataset::Record &record);
    static QVariant RelayAgentQueryCalcFields(const Dataset::Record &record);
    // Clears the profile from the printers using it and re-reads PrinterInfo.
    void ProfilesBeforeDelete(Dataset &dataset);
    // Edit mask and required flag of ParamValue from the row; emits paramHint.
    void ParamsTableAfterScroll(Dataset &dataset);
    // Drops the pending recipient; a duplicate becomes "Recipient Already Added!".
    Dataset::ErrorAction BookEOptsADOError(Dataset &dataset, const DbError &error);

    // The failures of the last upload in tblUploadErrors: emptied when a run
    // starts, one row per failed printer, each text cut to its column's size.
    // UploadErrors is re-read when open. Throw DbError.
    void ClearUploadErrors();
    void AddUploadError(const QString &address, const QString &fileName, const QString &errorText,
                        const QString &errorTime);

    // Applies the pending sections of AppDir/DBUpdates.ini in one transaction.
    bool ApplyDBUpdates();

    QString appDir() const { return m_options.appDir; }
    void setAppDir(const QString &dir);
    const Options &options() const { return m_options; }

    bool terminateRequested() const { return m_terminateRequested; }

signals:
    // The schema updates failed: the application is to end.
    void terminationRequested();
    // "Hint: " + ParamHint of the current parameter row, for the report
    // dialog's status bar; connect while that dialog exists.
    void paramHint(const QString &text);

private:
    void build();
    // Throws DbError when the open printer database lacks the console's tables.
    void requirePrinterTables();
    void requestTerminate();
    void reopen(Dataset *dataset);

    Options m_options;
    Prompter &m_prompter;
    bool m_terminateRequested = false;
};

// The one data module of the run; null before it is built and after it is gone.
extern TDMod *DMod;
