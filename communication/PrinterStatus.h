#pragma once

#include "BackgroundErrors.h"
#include "SnmpRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class PrinterStatusStore;
class SnmpConversation;
class TDMod;

// The printers' status: requests for the status octets and the description,
// the answers turned into one status text stored per printer, and the full
// update that first marks every printer "Unknown" and then asks them all.
class PrinterStatus : public QObject
{
    Q_OBJECT

public:
    // Requests of a full update sent in one go before the event loop gets a
    // turn to take in answers, so no socket buffer on the way overflows.
    static constexpr int RequestBurst = 200;

    // Takes over the conversation's status answers and stores them through
    // the data module; a refused send of a full update's later requests goes
    // the background work's way.
    PrinterStatus(SnmpConversation &conversation, TDMod &dataModule, BackgroundErrors &errors,
                  QObject *parent = nullptr);
    ~PrinterStatus() override;

    void SendStatusRequest(const QString &address);
    // The answer of one printer: its description and status octets.
    void StoreStatus(const QString &descr, const QByteArray &statusOctets);
    // Full status update of every printer in the list.
    void UpdateStatus1Click();

    // The text of the set bit with the lowest position; nullopt when no bit
    // is set.
    static std::optional<QString> statusText(const QByteArray &statusOctets);
    // The text of one bit position.
    static QString bitText(int position);
    // Every status text a printer can have in the list: the texts of all bit
    // positions and the "Unknown" every printer gets before it answers.
    static QStringList statusTexts();

    // Requests of the last full update not yet sent.
    int pendingRequests() const { return m_queue.size() - m_next; }

signals:
    // Every request of a full update went out.
    void updateRequestsSent();
    // A status answer was stored for this printer.
    void statusStored(const QString &printerId, const QString &status);
    // An answer's store began (true) and ended (false), also when it ended
    // early or with an error: the window shows its hourglass meanwhile.
    void storingChanged(bool storing);

private:
    void sendQueued();

    SnmpConversation &m_conversation;
    TDMod &m_dataModule;
    std::unique_ptr<PrinterStatusStore> m_store;
    // A refused send of the requests still queued.
    BackgroundWork m_errors;
    // One request for every printer: only the target and community change.
    SnmpRequest m_request;
    QStringList m_queue;
    int m_next = 0;
    bool m_sending = false;
};
