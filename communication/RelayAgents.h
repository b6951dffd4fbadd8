#pragma once

#include "NetworkSettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class MainWindowContext;
class TDMod;
class TcpLineClient;

// The console's side of the relay agents: during a locate, one connection
// per row of RelayAgentQuery asks its agent for the printers behind it. The
// main window owns one instance; RelayPorts holds the open connections.
class RelayAgents : public QObject
{
    Q_OBJECT

public:
    // Frame bytes of the agent protocol.
    static constexpr char RelayMsgError = char(0xF0);
    static constexpr char RelayMsgPrinter = char(0xF1);
    static constexpr char RelayMsgRequest = char(0xF2);
    static constexpr char RelayMsgEnd = char(0xF3);
    // An agent that has not answered the connect within this many ms is
    // reported as timed out, well inside the 10-second locate window. The
    // setting "Network"/"RelayConnectTimeout" moves it; 0 leaves it to the
    // system, and DisconnectRelayAgents still ends a pending attempt.
    static constexpr int DefaultConnectTimeout = NetworkSettings::DefaultRelayConnectTimeout;

    // connectTimeout: ms, as setConnectTimeout() takes it.
    RelayAgents(TDMod &dataModule, MainWindowContext &window, int connectTimeout, QObject *parent = nullptr);
    ~RelayAgents() override;

    // Connects every agent of RelayAgentQuery, replacing earlier connections.
    void ConnectRelayAgents();
    // Closes and frees every connection; an attempt still under way ends as
    // timed out first.
    void DisconnectRelayAgents();

    const QList<TcpLineClient *> &RelayPorts() const { return m_relayPorts; }

    void setConnectTimeout(int ms) { m_connectTimeout = ms; }
    int connectTimeout() const { return m_connectTimeout; }

    // Events of one connection.
    void RelayAgentConnected(TcpLineClient *sender, int statusCode, const QString &description);
    void RelayAgentDataIn(TcpLineClient *sender, const QByteArray &text, bool eol);

    // The request an agent gets: RelayMsgRequest, the community, RelayMsgEnd.
    static QByteArray requestFor(const QString &readCommunity);

signals:
    // An agent reported a printer at this address; it deserves an identity
    // request of its own.
    void printerReported(const QString &address);

private:
    void closeAll(bool reportPending);

    TDMod &m_dataModule;
    MainWindowContext &m_window;
    QList<TcpLineClient *> m_relayPorts;
    int m_connectTimeout = DefaultConnectTimeout;
};
