#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <functional>

class FleetSimulator;
class QTcpServer;
class QTcpSocket;

// The simulator's line-based control port (loopback only). Each command is
// one line; its answer is zero or more lines of output followed by "ok" or
// "error <text>". Commands (ip = a printer's address):
//   count | objects | ports | address <index>
//   status <ip> <hex>              status octets, e.g. 000004
//   get <ip> <oid>                 prints "<type> <value>"
//   set <ip> <oid> <type> <value>  type: BER tag number or i s a o t c g
//   trap <ip> <specific> [generic] | traptarget <host:port>
//   silent|refuse|calfail|remote <ip> on|off | slow <ip> <ms>
//   record <ip>                    one line per request received
//   saves <ip>                     save, restart and calibrate counts
//   services <ip> | raw <ip> | lpd <ip> | telnet <ip> | relays
//   clear | flood <host:port> <seconds> [rate] | quit
//   coldstart <host:port> <ms> [name-prefix]   every printer restarts within ms,
//                                  answered with the traps sent when done
class ControlServer : public QObject
{
    Q_OBJECT

public:
    ControlServer(FleetSimulator *fleet, QObject *parent = nullptr);

    bool listen(quint16 port, QString *error = nullptr);
    quint16 port() const;

    // Runs one command line; `reply` gets the whole answer (output lines and
    // the final "ok"/"error ..." line, each ended by "\n"), at once or, for
    // a flood, when it ends.
    void execute(const QString &line, const std::function<void(const QString &)> &reply);

    // Text escaping used in the record output: bytes outside printable
    // ASCII, blanks and '%' become %XX.
    static QString escape(const QString &text);

signals:
    void quitRequested();

private:
    void onReadyRead(QTcpSocket *socket);
    void pump(QTcpSocket *socket);

    FleetSimulator *m_fleet;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QStringList> m_queued;
    QHash<QTcpSocket *, bool> m_busy;
};
