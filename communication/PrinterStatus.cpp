#include "PrinterStatus.h"

#include "PrinterGridRefresh.h"
#include "PrinterList.h"
#include "PrinterStatusStore.h"
#include "PrinterStore.h"
#include "PrinterWriteBatch.h"
#include "SnmpConversation.h"
#include "frmDMod.h"

#include <QScopeGuard>
#include <QStringTokenizer>
#include <QTimer>

#include <bit>

PrinterStatus::PrinterStatus(SnmpConversation &conversation, TDMod &dataModule, BackgroundErrors &errors,
                             QObject *parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_dataModule(dataModule)
    , m_store(std::make_unique<PrinterStatusStore>(m_dataModule))
    , m_errors(errors, BackgroundErrors::PrinterWork)
{
    m_request.requestId = SnmpRequestKind::Status;
    m_request.setOids({QString::fromLatin1(SnmpObjects::StatusOID), QString::fromLatin1(SnmpObjects::SysDescr)});
    connect(&m_conversation, &SnmpConversation::statusAnswer, this, &PrinterStatus::StoreStatus);
}

PrinterStatus::~PrinterStatus() = default;

QString PrinterStatus::bitText(int position)
{
    switch (position) {
    case 0:
        return QStringLiteral("Ready");
    case 2:
        return QStringLiteral("Out of Paper");
    case 3:
        return QStringLiteral("Out of Ribbon");
    case 8:
        return QStringLiteral("Printhead Hot");
    case 12:
        return QStringLiteral("Head Up");
    case 16:
        return QStringLiteral("Parsing Error");
    default:
        return QStringLiteral("Printer Status: Unknown");
    }
}

QStringList PrinterStatus::statusTexts()
{
    QStringList texts{QStringLiteral("Unknown")};
    // Past the named positions every bit reads the same text.
    constexpr int Positions = 32;
    for (int position = 0; position < Positions; ++position) {
        const QString text = bitText(position);
        if (!texts.contains(text))
            texts << text;
    }
    return texts;
}

std::optional<QString> PrinterStatus::statusText(const QByteArray &statusOctets)
{
    // Positions count from bit 0 of the last octet, and the lowest set
    // position decides.
    constexpr int BitsPerOctet = 8;
    const qsizetype last = statusOctets.size() - 1;
    for (qsizetype i = last; i >= 0; --i) {
        const auto octet = static_cast<unsigned char>(statusOctets.at(i));
        if (octet != 0)
            return bitText(int(last - i) * BitsPerOctet + std::countr_zero(octet));
    }
    return std::nullopt;
}

void PrinterStatus::SendStatusRequest(const QString &address)
{
    m_request.target = address;
    m_request.community = m_conversation.readCommunity();
    m_conversation.send(m_request);
}

void PrinterStatus::StoreStatus(const QString &descr, const QByteArray &statusOctets)
{
    emit storingChanged(true);
    auto stored = qScopeGuard([this] { emit storingChanged(false); });
    // The description's comma-separated pieces, empty ones left out: exactly
    // four, the last of them the key.
    constexpr int Pieces = 4;
    int count = 0;
    QStringView last;
    for (const QStringView piece : qTokenize(descr, u',', Qt::SkipEmptyParts)) {
        if (++count == Pieces)
            last = piece;
    }
    if (count != Pieces)
        return;
    const QString key = SnmpConversation::trimmed(last.toString());
    // No bit set says nothing about the printer: the text it has stays.
    const std::optional<QString> text = statusText(statusOctets);
    if (text) {
        m_conversation.writeBatch().begin();
        const bool rowStored = m_store->store(key, *text) > 0;
        emit statusStored(key, *text);
        if (rowStored) {
            // Only the status of the row changed, and to what we just wrote.
            m_conversation.gridRefresh().takeStored(key, QStringLiteral("PrinterStatus"), *text);
            return;
        }
    }
    m_conversation.gridRefresh().requestRow(key);
}

void PrinterStatus::UpdateStatus1Click()
{
    if (NoPrintersGuard(m_dataModule))
        return;
    // Read before the reset, as the address list would show them; only the
    // address is needed, so no dataset is built for thousands of rows.
    const QStringList addresses = m_store->addresses();
    const int reset = PrinterStore::resetAllStatus(m_dataModule);
    // Every "Unknown" shows, also when no printer answers.
    m_conversation.gridRefresh().takeStoredAll(QStringLiteral("PrinterStatus"), QStringLiteral("Unknown"), reset);

    // A new update replaces what is left of an earlier one.
    m_queue = addresses;
    m_next = 0;
    sendQueued();
}

void PrinterStatus::sendQueued()
{
    if (m_sending)
        return;
    m_sending = true;
    const int end = qMin(int(m_queue.size()), m_next + RequestBurst);
    try {
        while (m_next < end)
            SendStatusRequest(m_queue.at(m_next++));
    } catch (...) {
        // A refused send ends the update; the error goes to the caller.
        m_queue.clear();
        m_next = 0;
        m_sending = false;
        throw;
    }
    m_sending = false;
    if (m_next < m_queue.size()) {
        // The rest after the answers that came in meanwhile were taken in.
        QTimer::singleShot(0, this, [this] { m_errors.guarded(QString(), [this] { sendQueued(); }); });
    } else {
        m_queue.clear();
        m_next = 0;
        emit updateRequestsSent();
    }
}
