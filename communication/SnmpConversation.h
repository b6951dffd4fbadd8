#pragma once

#include "BackgroundErrors.h"
#include "SnmpObjects.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class CursorFollowHold;
class MainWindowContext;
class DbError;
class PrinterGridRefresh;
class PrinterIdentityStore;
class PrinterWriteBatch;
class SnmpManager;
class TDMod;
struct SnmpAnswer;
struct SnmpRequest;

// The request identifier carried by every request of the main manager; the
// answer brings it back, and answers are dispatched by it alone.
// The manager carries it as a plain request id, so the kinds convert to int.
namespace SnmpRequestKind {
enum Kind : int {
    Identity = 1,
    ProfileRead = 2,
    ProfileWrite = 3,
    Status = 4,
};
} // namespace SnmpRequestKind

// Owns the main window's SNMP manager (MainSnmp) and everything that talks
// through it outside the per-printer dialogs: identity requests, the response
// dispatcher, the identity answer and the two error-log line builders.
//
// Requests go out as values (send()); each answer is dispatched by its kind.
class SnmpConversation : public QObject
{
    Q_OBJECT

public:
    // With a manager of its own that sends to agentPort. The errors of the
    // answers' handling go through `errors`.
    SnmpConversation(TDMod &dataModule, MainWindowContext &window, BackgroundErrors &errors, quint16 agentPort,
                     QObject *parent = nullptr);
    // Over a manager that someone else owns (the main window's MainSnmp).
    SnmpConversation(TDMod &dataModule, MainWindowContext &window, BackgroundErrors &errors, SnmpManager &manager,
                     QObject *parent = nullptr);
    ~SnmpConversation() override;

    // The manager known as MainSnmp.
    SnmpManager &manager();
    // Sends through it; raises SnmpError as SnmpManager::send().
    void send(const SnmpRequest &request);
    // The gathered re-reads of the printer grid that answers ask for.
    PrinterGridRefresh &gridRefresh();
    // The transaction that the inventory writes of one burst of answers share.
    PrinterWriteBatch &writeBatch();

    // While a locate's window runs, the printer list neither follows nor
    // shows the inventory and is re-read whole at its end: identity answers
    // are then only stored, not also added to the list row by row.
    void setLocateWindow(bool open) { m_locateWindow = open; }
    bool locateWindow() const { return m_locateWindow; }

    // Get request for sysObjectID, sysName, sysLocation and sysDescr to
    // address. Only the printer asked may answer, once, unless the request
    // is a Broadcast: each printer that hears it answers separately.
    enum Reach { OnePrinter, Broadcast };
    void SendIdentityRequest(const QString &address, Reach reach = OnePrinter);

    // The manager's answer handler.
    void MainSnmpGetResponse(const SnmpAnswer &answer);

    // Builders of the two SNMP lines of the error log; both raise ErrorsLogged.
    void LogSnmpError(int requestId, int errorStatus, const QString &oid, const QString &address);
    void LogSnmpNoAccess(int requestId, const QString &address);

    // What an identity answer stores.
    struct IdentityAnswer {
        int ipBytes[4] = {0, 0, 0, 0};
        QString key; // description field 4, trimmed
        QString name; // sysName as received
        QString location; // sysLocation as received
        QString type; // description field 1, as received
        QString firmware; // description field 3, trimmed
    };
    // Reads an answer's values; false (ok) unless the description holds
    // exactly four non-empty fields and the source is a dotted address.
    static IdentityAnswer parseIdentityAnswer(const QString &sysName, const QString &sysLocation,
                                              const QString &description, const QString &sourceAddress, bool *ok);

    // Blanks and control characters off both ends, as keys and firmware
    // versions are stored.
    static QString trimmed(const QString &text);
    // The console's read community (the community-names row).
    QString readCommunity() const;

    // The parts of the two log lines.
    static QString errorContextText(int requestId);
    static QString errorStatusName(int errorStatus);
    static QString noAccessHint(int requestId);

signals:
    // A printer was inserted into or updated in the inventory by an identity
    // answer; key is its PrinterID.
    void printerIdentified(const QString &key, bool inserted);

    // Answers handed on by the dispatcher (error status 0); the answer lives
    // while the slot runs.
    void profileReadAnswer(const SnmpAnswer &answer);
    void profileWriteAnswer(const SnmpAnswer &answer);
    // Status answer: description and status octets as received.
    void statusAnswer(const QString &description, const QByteArray &statusOctets);

private:
    void handleIdentityAnswer(const SnmpAnswer &answer);
    void insertPrinter(const IdentityAnswer &answer);
    void reportInsertError(const DbError &error, const QString &address);
    void updatePrinter(const IdentityAnswer &answer);
    // A failed inventory write: the first of a run of the same error in a
    // box, every one in the error log, until a batch is stored again.
    void reportStoreError(const DbError &error, const QString &address);
    // The answer's fields cut to their columns, with one log line when any
    // was and the printer answered otherwise when its cut was last logged.
    void fitToColumns(IdentityAnswer &answer, const QString &address);

    void connectManager();

    TDMod &m_dataModule;
    MainWindowContext &m_window;
    // The answers' handling and the inventory writes it makes.
    BackgroundWork m_answerErrors;
    // A full disk fails every answer that follows: one box says so.
    BackgroundWork m_storeErrors;
    std::unique_ptr<SnmpManager> m_ownManager;
    SnmpManager *m_manager;
    PrinterGridRefresh *m_gridRefresh;
    PrinterWriteBatch *m_writeBatch;
    std::unique_ptr<PrinterIdentityStore> m_identityStore;
    CursorFollowHold *m_cursorHold;
    bool m_locateWindow = false;
    // Per printer key, what it answered when its cut was last logged (a hash
    // of the fields): every locate cuts the same answer again.
    QHash<QString, size_t> m_cutsLogged;
    // Kept from request to request: identity requests name the same objects.
    std::unique_ptr<SnmpRequest> m_identityRequest;
};
