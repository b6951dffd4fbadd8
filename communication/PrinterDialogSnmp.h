#pragma once

#include "SnmpRequest.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Dataset;
class QTimer;
class SnmpManager;
struct SnmpAnswer;

// The request identifier of every request a per-printer dialog sends through
// its own manager; the answer brings it back unchanged.
enum class DialogRequestKind : int {
    Read = 1,
    Write = 2,
    Calibrate = 3,
};

// The SNMP side of one per-printer dialog (setup, calibration, memory,
// diagnostics): a manager of its own, so that its answers reach only that
// dialog and the main window's never do. Each request goes out once, to the
// current printer unless a target is given, with the console's community for
// its kind; nothing is retried and no answer is ever given up on. A request
// that has had no answer for noAnswerInterval() is reported once by
// noAnswer(), so that the dialog can say so; its answer is still delivered
// when it comes later.
class PrinterDialogSnmp : public QObject
{
    Q_OBJECT

public:
    // Which of the console's community names (tblCommunityNames) a request uses.
    enum class CommunityName { Read, Write };

    // How long a request may go unanswered before noAnswer() says so.
    static constexpr int DefaultNoAnswerMs = 5000;

    // printers: the printer query (current row = current printer, field
    // IPAddr); communityNames: the console's community-names table;
    // agentPort: the printers' SNMP port.
    PrinterDialogSnmp(Dataset &printers, Dataset &communityNames, quint16 agentPort, QObject *parent = nullptr);
    ~PrinterDialogSnmp() override;

    // The dialog's own manager.
    SnmpManager &manager();
    // The target of the last request sent (empty before the first).
    QString lastTarget() const { return m_request.target; }

    // Read uses the read community, Write the write community; the
    // calibrate command, a set-request all the same, goes with the read
    // community. A dialog may choose otherwise for a kind.
    void setCommunityName(DialogRequestKind kind, CommunityName name);
    CommunityName communityName(DialogRequestKind kind) const;
    // The community text a request of this kind would carry now.
    QString community(DialogRequestKind kind) const;

    // IPAddr of the printer query's current row (empty when it has none).
    QString currentAddress() const;

    // A get-request of `oids`, in order, to `target` (empty: the current
    // printer). Returns the target used. Throws SnmpError when the manager
    // refuses the request; nothing is sent then.
    QString sendGet(DialogRequestKind kind, const QStringList &oids, const QString &target = QString());
    // A set-request of `objects`, in order; as sendGet otherwise.
    QString sendSet(DialogRequestKind kind, const QList<SnmpTextObject> &objects, const QString &target = QString());

    // Opens the manager's socket (the first request does so anyway).
    void activate();
    // Closes the manager: answers that arrive later are not handled. The
    // next request opens it again.
    void deactivate();
    bool isActive() const;

    int noAnswerInterval() const { return m_noAnswerMs; }
    void setNoAnswerInterval(int milliseconds);
    // Requests sent and neither answered nor reported unanswered yet.
    int pendingCount() const { return int(m_pending.size()); }

signals:
    // An answer (error answers included); it lives while the slot runs.
    void answered(const SnmpAnswer &answer);
    // The manager's error event: code and description.
    void error(int code, const QString &description);
    // A request of this kind to `target` has had no answer for noAnswerInterval().
    void noAnswer(int requestId, const QString &target);

private:
    struct Pending {
        int requestId = 0;
        QString target;
        qint64 sentMs = 0;
    };

    void prepare(DialogRequestKind kind, const QString &target);
    void send(DialogRequestKind kind);
    void watch(DialogRequestKind kind, const QString &target);
    void settle(int requestId);
    void checkPending();
    void scheduleCheck();

    Dataset &m_printers;
    Dataset &m_communityNames;
    SnmpManager *m_manager;
    CommunityName m_readName = CommunityName::Read;
    CommunityName m_writeName = CommunityName::Write;
    CommunityName m_calibrateName = CommunityName::Read;
    SnmpRequest m_request;
    QList<Pending> m_pending;
    QElapsedTimer m_clock;
    QTimer *m_noAnswerTimer;
    int m_noAnswerMs = DefaultNoAnswerMs;
};
