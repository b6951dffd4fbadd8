#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// What a relay agent reports, in order: a printer address or an error text.
struct RelayReport {
    enum Kind { Printer, Error };
    Kind kind = Printer;
    QString text; // dotted address for Printer, the agent's text for Error
};

struct RelayAgentConfig {
    enum Behaviour {
        Answer, // reports its list after the request frame
        Refuse, // the port refuses connections
        Silent // accepts, reads the request, never answers
    };
    QHostAddress address = QHostAddress(QStringLiteral("127.0.0.1"));
    quint16 port = 0; // 0 picks a free port
    QList<RelayReport> reports;
    Behaviour behaviour = Answer;
    // Every frame goes out in two TCP segments, some milliseconds apart.
    bool splitFrames = false;
    int splitDelayMs = 40;
};

// A relay agent on a TCP port: the console sends 0xF2, its read community and
// 0xF3; the agent answers each configured printer as 0xF1 address 0xF3 and
// each error as 0xF0 text 0xF3 (single-byte text), all in one write unless
// frames are split. It records every request it gets.
class RelayAgentServer : public QObject
{
    Q_OBJECT

public:
    static constexpr char MsgError = char(0xF0);
    static constexpr char MsgPrinter = char(0xF1);
    static constexpr char MsgRequest = char(0xF2);
    static constexpr char MsgEnd = char(0xF3);

    explicit RelayAgentServer(const RelayAgentConfig &config, QObject *parent = nullptr);
    ~RelayAgentServer() override;

    bool start(QString *error = nullptr);
    // Stops listening and drops every connection.
    void close();
    QHostAddress address() const { return m_config.address; }
    quint16 port() const { return m_port; }
    const RelayAgentConfig &config() const { return m_config; }
    void setReports(const QList<RelayReport> &reports) { m_config.reports = reports; }

    // Communities of the request frames received, in arrival order.
    QList<QByteArray> requests() const { return m_requests; }
    // Raw bytes each connection sent, one entry per connection.
    QList<QByteArray> received() const;
    int connectionCount() const { return m_connections; }
    void clearRecord();

    // The answer frames for the configured reports.
    static QByteArray encodeReports(const QList<RelayReport> &reports);

signals:
    void requestReceived(const QByteArray &community);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket);

    RelayAgentConfig m_config;
    QTcpServer *m_server = nullptr;
    int m_refusingSocket = -1;
    quint16 m_port = 0;
    int m_connections = 0;
    QList<QByteArray> m_requests;
    QList<QTcpSocket *> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QByteArray> m_closedReceived;
};
