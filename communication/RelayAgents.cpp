/*
 * Opens one line-based TCP connection to each agent row of the relay-agent query. Once a client
 * connects, it is sent a request that carries the read community. Each line an agent sends back
 * becomes a log line or a printerReported signal. Every client stays in m_relayPorts from its
 * creation until closeAll empties the list, and its signals reach this object through lambdas that
 * pass the client along. Connecting again first closes every existing client.
 */
#include "RelayAgents.h"

#include "DateTime.h"
#include "Dataset.h"
#include "MainWindowContext.h"
#include "TcpLineClient.h"
#include "frmDMod.h"
#include "ipwfix.h"

#include <utility>

RelayAgents::RelayAgents(TDMod &dataModule, MainWindowContext &window, int connectTimeout, QObject *parent)
    : QObject(parent)
    , m_dataModule(dataModule)
    , m_window(window)
    , m_connectTimeout(connectTimeout)
{
}

RelayAgents::~RelayAgents()
{
    // Passing false here drops clients that are still connecting without the timed-out log line
    // that DisconnectRelayAgents writes for them.
    closeAll(false);
}

void RelayAgents::ConnectRelayAgents()
{
    Dataset &agents = *m_dataModule.RelayAgentQuery;
    if (!agents.isOpen() || agents.isEmpty())
        return;
    if (!m_relayPorts.isEmpty())
        DisconnectRelayAgents();

    agents.first();
    while (!agents.eof()) {
        auto *client = new TcpLineClient(this);
        m_relayPorts.append(client);
        connect(client, &TcpLineClient::dataIn, this,
                [this, client](const QByteArray &text, bool eol) { RelayAgentDataIn(client, text, eol); });
        connect(client, &TcpLineClient::connected, this, [this, client](int statusCode, const QString &description) {
            RelayAgentConnected(client, statusCode, description);
        });
        client->setEndOfLine(RelayMsgEnd);
        client->setConnectTimeout(m_connectTimeout);

        const QString address = agents.value(QStringLiteral("IpAddr")).toString();
        // When a start throws, the error is logged and that client is taken out of the list and
        // deleted. The loop then still moves on to the next agent.
        try {
            client->connectTo(address, agents.value(QStringLiteral("Port")).toInt());
        } catch (const TcpLineClient::StartError &error) {
            m_window.AddLogLine(QStringLiteral("Relay Agent Error - Could not establish connection with ") + address
                                + QLatin1Char(' ') + error.text());
            m_relayPorts.removeOne(client);
            delete client;
        }
        agents.next();
    }
}

void RelayAgents::DisconnectRelayAgents()
{
    closeAll(true);
}

void RelayAgents::closeAll(bool reportPending)
{
    // The list is emptied before any client is touched, so any handler reached from the calls
    // below finds no clients left to close a second time.
    const QList<TcpLineClient *> ports = std::exchange(m_relayPorts, {});
    for (TcpLineClient *client : ports) {
        // A client that is still connecting is aborted and reported with the time-out status, so
        // each disconnect logs the agents that never answered.
        if (reportPending && client->isConnecting()) {
            client->abort();
            RelayAgentConnected(client, TcpLineClient::TimedOutCode,
                                ComponentErrorText(TcpLineClient::TimedOutCode, ComponentKind::TcpClient));
        }
        // Cutting this client's signals off this object first keeps the close below from calling
        // back into RelayAgents.
        client->disconnect(this);
        if (client->isConnected())
            client->disconnectFromHost();
        else
            client->abort();
        // A connection may be closed from inside one of its own events.
        client->deleteLater();
    }
}

void RelayAgents::RelayAgentConnected(TcpLineClient *sender, int statusCode, const QString &description)
{
    Q_UNUSED(description);
    if (statusCode != 0) {
        m_window.AddLogLine(QStringLiteral("Relay Agent Error - %1 : %2 : %3")
                                .arg(sender->remoteHost(), ComponentErrorText(statusCode, ComponentKind::TcpClient),
                                     dateTimeText(nowAsDouble())));
        m_window.setErrorsLogged(true);
        return;
    }
    const QString readName = m_dataModule.CmtyNamesTable->value(QStringLiteral("ReadName")).toString();
    sender->send(requestFor(readName));
}

void RelayAgents::RelayAgentDataIn(TcpLineClient *sender, const QByteArray &text, bool eol)
{
    Q_UNUSED(sender);
    // Only whole lines count. The first byte picks the kind of message and the rest is its text,
    // so a line that holds only the error tag logs an empty line.
    if (!eol || text.isEmpty())
        return;
    switch (text.at(0)) {
    case RelayMsgError:
        m_window.AddLogLine(QString::fromLatin1(text.mid(1)));
        break;
    case RelayMsgPrinter:
        emit printerReported(QString::fromLatin1(text.mid(1)));
        break;
    default:
        break;
    }
}

QByteArray RelayAgents::requestFor(const QString &readCommunity)
{
    // For the community public, the request is the request tag, then the bytes of public, then the
    // end-of-line marker that the clients split lines on.
    return RelayMsgRequest + readCommunity.toLatin1() + RelayMsgEnd;
}
