#pragma once

// Shared pieces of the locate, identity and status tests: a foreign SNMP
// device and the set-up of a conversation over a temporary database.

#include "ConsoleStack.h"
#include "PrinterWriteBatch.h"
#include "SnmpConversation.h"
#include "SnmpManager.h"
#include "WaitUntil.h"
#include "frmLog.h"
#include "snmp/BerMessage.h"
#include "snmp/BerValue.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QStringList>
#include <QUdpSocket>

namespace road {

// An SNMP agent of another maker: answers every get with its own
// sysObjectID and a description that would otherwise pass for a printer's.
class ForeignDevice
{
public:
    static constexpr const char *ObjectId = "1.3.6.1.4.1.8072.3.2.10";

    bool bind(const QString &address, quint16 port)
    {
        if (!m_socket.bind(QHostAddress(address), port))
            return false;
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] { answer(); });
        return true;
    }
    int requests() const { return m_requests; }

private:
    void answer()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            const QByteArray data = datagram.data();
            ber::Message request;
            if (ber::decodeMessage(std::string_view(data.constData(), size_t(data.size())), request)
                != ber::Error::None)
                continue;
            ++m_requests;
            ber::Message response = request;
            response.pdu = ber::TagGetResponse;
            const char *values[] = {ObjectId, "gateway", "rack 2", "Linux, gw, 5.10, FOREIGN1"};
            for (size_t i = 0; i < response.varBinds.size(); ++i) {
                ber::VarBind &bind = response.varBinds[i];
                if (i == 0) {
                    bind.type = ber::TagObjectId;
                    ber::oidFromText(values[0], bind.value);
                } else {
                    bind.type = ber::TagOctetString;
                    bind.value = i < 4 ? values[i] : "";
                }
            }
            std::string out;
            ber::encodeMessage(response, out);
            m_socket.writeDatagram(QByteArray(out.data(), qsizetype(out.size())), datagram.senderAddress(),
                                   quint16(datagram.senderPort()));
        }
    }

    QUdpSocket m_socket;
    int m_requests = 0;
};

// A bare agent on loopback, for tests that read a request off the wire and
// answer it themselves.
class WireAgent
{
public:
    bool bind() { return m_socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    quint16 port() const { return m_socket.localPort(); }

    // The next request, decoded; false when none came in time or it does not decode.
    bool receive(ber::Message &request)
    {
        if (!waitUntil([&] { return m_socket.hasPendingDatagrams(); }))
            return false;
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        m_sender = datagram.senderAddress();
        m_senderPort = quint16(datagram.senderPort());
        const QByteArray data = datagram.data();
        return ber::decodeMessage(std::string_view(data.constData(), size_t(data.size())), request) == ber::Error::None;
    }

    // Sends `response` to where the last request came from.
    bool reply(const ber::Message &response)
    {
        std::string out;
        if (ber::encodeMessage(response, out) != ber::Error::None)
            return false;
        return m_socket.writeDatagram(out.data(), qint64(out.size()), m_sender, m_senderPort) == qint64(out.size());
    }

private:
    QUdpSocket m_socket;
    QHostAddress m_sender;
    quint16 m_senderPort = 0;
};

// A conversation over a fresh temporary database, with a log window, a
// recording main window and a scripted prompter.
struct Conversation : ConsoleStack {
    explicit Conversation(quint16 snmpPort = 1161, const QString &broadcast = QStringLiteral("127.0.0.1"))
    {
        sendTo(snmpPort);
        settings.setValue(QStringLiteral("Network"), QStringLiteral("BroadcastAddress"), broadcast);
    }

    // Builds the data module and the conversation (after the test filled
    // the database).
    void start()
    {
        dmod = &openDataModule();
        log = &openLog();
        conversation = &openConversation();
    }

    // Dispatches an answer, as the manager does when a datagram arrives.
    void answer(int requestId, const QStringList &values, int errorStatus = 0, int errorIndex = 0,
                const QString &source = QStringLiteral("127.0.1.1"), const QStringList &oids = QStringList())
    {
        SnmpAnswer answer;
        answer.requestId = requestId;
        answer.community = QStringLiteral("public");
        answer.errorStatus = errorStatus;
        answer.errorIndex = errorIndex;
        answer.sourceAddress = source;
        answer.sourcePort = 161;
        answer.objects.setCount(int(values.size()));
        for (int i = 0; i < values.size(); ++i) {
            answer.objects.setOid(i + 1,
                                  i < oids.size() ? oids.at(i) : QStringLiteral("1.3.6.1.2.1.1.%1.0").arg(i + 1));
            answer.objects.setType(i + 1, 4);
            answer.objects.setValueBytes(i + 1, values.at(i).toLatin1());
        }
        conversation->MainSnmpGetResponse(answer);
    }

    // An identity answer of a maker printer.
    void identity(const QString &source, const QString &name, const QString &location, const QString &description)
    {
        answer(1, {QString::fromLatin1(SnmpObjects::PrinterSysObjectID), name, location, description}, 0, 0, source);
    }

    // Stores what the answers of this turn wrote, so the fixture's own
    // connection sees it.
    void flush() const
    {
        if (conversation)
            conversation->writeBatch().commit();
    }

    QVariant column(const QString &key, const QString &field) const
    {
        flush();
        const QList<QSqlRecord> rows = db.select(
            QStringLiteral("SELECT %1 FROM tblPrinterInfo WHERE PrinterID = ?").arg(field), {key});
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }
    int printerCount() const
    {
        flush();
        return db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo")).first().value(0).toInt();
    }

    // The answers the log counts as not stored: each "Database Error" line
    // stands for the answers its batch lost when it names them, else for
    // the one answer whose address it names.
    int answersNotStored() const
    {
        static const QRegularExpression lostBatch(QStringLiteral(" : (\\d+) answers of its batch not stored"));
        int lost = 0;
        for (const QString &line : log->lines().filter(QStringLiteral("Database Error - "))) {
            const QRegularExpressionMatch match = lostBatch.match(line);
            if (match.hasMatch())
                lost += match.captured(1).toInt();
            else if (line.startsWith(QStringLiteral("Database Error - 127.")))
                ++lost;
        }
        return lost;
    }

    // What start() opened, under the names the tests use.
    TDMod *dmod = nullptr;
    TLogForm *log = nullptr;
    SnmpConversation *conversation = nullptr;
};

} // namespace road
