#pragma once

#include "LpdSink.h"
#include "ObjectSchema.h"
#include "RawPortSink.h"
#include "RelayAgentServer.h"
#include "RequestRecord.h"
#include "SimulatedPrinter.h"
#include "TelnetService.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class UdpEndpoints;
class QTimer;

// A fleet of simulated thermal label printers on loopback, for tests, the
// demo and the benchmarks. Runs on the Qt event loop of the thread that
// owns it; nothing blocks and no thread is started.
//
// Printer i (0-based) sits at the i-th loopback address from
// Options::firstAddress (127.0.1.1, ..., 127.0.1.254, 127.0.2.1, ...) with
// one UDP socket on Options::port, and answers SNMP v1:
//   - sysDescr "<type>, <field>, <firmware>, <serial>" (serial = the console's
//     printer key, unique), sysObjectID 1.3.6.1.4.1.5927.1.1, sysUpTime,
//     sysContact, sysName, sysLocation; the status octets under
//     1.3.6.1.4.1.5927.2.1.1.0 (default 00 00 01, "Ready"); every object of
//     the console's catalogue (tblOID rows of resources/sql/vantrel_seed.sql)
//     and the maker objects the dialogs use, with plausible defaults.
//   - Get and GetNext with the read or write community, Set with the write
//     community; another community gets genErr (5) with index 0. An unknown
//     object gives noSuchName (2) with its index (GetNext past the last
//     object too), a value of the wrong type badValue (3), a read-only
//     object noSuchName. Error answers carry the request's bindings.
//   - The model objects vary: head resolution (…2.3.1.35.0) 200 for printers
//     0, 3, 6, ... and 300 for the others; cutter present (…36.0) 1 for even
//     and 0 for odd printers; mode support (…37.0) 0 for printers 2, 6, 10,
//     ... and 1 for the others.
//   - Catalogue keys 45/46/47 change the printer's read/write/trap community
//     (reads give an empty text), 48 its trap address, 50 switches its traps.
//   - Save (…2.3.1.31.0 = 1) counts a save; Restart (…2.2.1.0 = 1) restarts
//     it after Options::restartDelayMs and sends the cold-start trap;
//     Calibrate (…2.2.5.0 = 1, also with the read community) sends trap 4
//     "Recalibrating" and later 6 "Recalibration Successful" (5
//     "Recalibration Failed" when calibrationFails), calibrationStepMs apart.
//   - The top-of-form offset (…2.3.1.21.0) takes writes as adjustments added
//     to the held offset; the A/D value (…22.0) and the image buffer
//     (…26.0) are the printer's readings and refuse writes (setValue still
//     sets them). unsignedIntegers answers INTEGER objects as Gauge32.
// Traps are SNMP v1 Trap-PDUs from the printer's own address and port:
// enterprise 1.3.6.1.4.1.5927, agent address the printer's, community its
// trap community, one binding 1.3.6.1.4.1.5927.2.6.1.0 with the event text.
// They go to the printer's trap address (if set) or the fleet's trap host,
// on the fleet's trap port; never anywhere outside 127.0.0.0/8.
//
// The locate endpoint (Options::locateAddress, on the SNMP port unless
// locatePort is set) stands in for the broadcast address: a request sent to
// it is handled by every printer that answersLocate, each answering from
// its own address with the request's id, in paced bursts.
//
// Every request a printer receives is recorded (time, PDU, community,
// request id, bindings), also when it is silent. The switches of
// SimulatedPrinter (silent, refuse, slowMs, calibrationFails, answersLocate,
// setStatus) may be flipped at any time.
//
// Typical use in a test, on the test's own event loop:
//   FleetSimulator::Options options;
//   options.count = 3;
//   options.trapPort = consoleTrapPort;
//   FleetSimulator fleet(options);
//   ASSERT_TRUE(fleet.start(&error));
//   // console settings: SnmpPort = fleet.port(), BroadcastAddress =
//   // fleet.locateAddress() (its port is the same unless locatePort is set)
//   fleet.printer(1)->setStatus(QByteArray::fromHex("001000"));   // Head Up
//   ... QTRY_COMPARE(fleet.requests(1).size(), 1);
//
// Each printer has a UDP socket of its own; when the process's descriptor
// limit cannot hold that many (20,000 printers), one socket bound to the
// loopback device serves every address instead (sharedSocket).
class FleetSimulator : public QObject
{
    Q_OBJECT

public:
    struct Options {
        int count = 1; // 1 to 20000 printers
        QString firstAddress = QStringLiteral("127.0.1.1");
        quint16 port = 0; // SNMP port of all printers; 0 picks a free one
        QString locateAddress = QStringLiteral("127.0.0.1");
        quint16 locatePort = 0; // 0: the SNMP port
        QString trapHost = QStringLiteral("127.0.0.1");
        quint16 trapPort = 0; // 0: no traps are sent
        QString cataloguePath; // empty: the source tree's seed SQL
        int remoteCount = 0; // the last N printers ignore the locate endpoint

        // TCP services per printer: raw print port, LPD, telnet. Each port 0
        // picks a free one (the same for every printer). Services start for
        // the first tcpServiceCount printers (-1: all), others on request.
        bool tcpServices = false;
        quint16 rawPort = 0;
        quint16 lpdPort = 0;
        quint16 telnetPort = 0;
        int tcpServiceCount = -1;

        QByteArray readCommunity = "public";
        QByteArray writeCommunity = "private";
        QByteArray trapCommunity = "public";

        // Locate answers go out in bursts: 20,000 answers a second by
        // default, so that 5,000 fit a receiver's buffer while it works.
        int locateBurst = 200; // answers per burst
        int locateBurstIntervalMs = 10; // pause between bursts
        int restartDelayMs = 50;
        int calibrationStepMs = 100;
        int coldStartGeneric = 6; // generic type of the cold-start trap (specific 0)
        bool calibrateWithReadCommunity = true;
        // Requests kept per printer; large fleets keep fewer (about a
        // million in all, at least 20 each).
        int recordLimit = 500;
        bool sharedSocket =
            false; // one loopback-only socket for all printers (chosen anyway when descriptors run short)
    };

    explicit FleetSimulator(const Options &options, QObject *parent = nullptr);
    ~FleetSimulator() override;

    // Loads the catalogue and binds every socket; false with `error` when
    // anything fails (then nothing stays bound).
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return m_running; }
    // Catalogue rows that could not become objects.
    QStringList warnings() const { return m_warnings; }

    const Options &options() const { return m_options; }
    quint16 port() const { return m_port; }
    QString locateAddress() const { return m_options.locateAddress; }
    quint16 locatePort() const { return m_locatePort; }
    bool usesSharedSocket() const { return m_shared; }

    int count() const { return int(m_printers.size()); }
    QString address(int index) const;
    int indexOf(const QString &address) const; // -1 when no printer sits there
    SimulatedPrinter *printer(int index);
    const SimulatedPrinter *printer(int index) const;
    SimulatedPrinter *printer(const QString &address);
    const ObjectSchema &schema() const { return m_schema; }

    // Value of an object of a printer as text ("" when there is none).
    QString valueText(int index, const QString &oid) const;
    // Stores a value as a write would (type = BER tag); false on a wrong
    // object, type or text.
    bool setValue(int index, const QString &oid, int type, const QString &text);

    // Traps of every printer without a trap address of its own.
    void setTrapTarget(const QString &host, quint16 port);
    QString trapHost() const { return m_trapHost; }
    quint16 trapPort() const { return m_trapPort; }
    // Sends one trap from the printer; false when it cannot go anywhere.
    bool sendTrap(int index, int specific, int generic = 6, const QString &text = QString());
    quint64 trapsSent() const { return m_trapsSent; }

    // Requests printer `index` received, oldest first.
    QList<RequestRecord> requests(int index) const;
    // Forgets every printer's requests and every sink's and agent's record.
    void clearRecords();

    // Relay agents (owned by the fleet).
    RelayAgentServer *addRelayAgent(const RelayAgentConfig &config, QString *error = nullptr);
    QList<RelayAgentServer *> relayAgents() const { return m_relays; }

    // TCP services of one printer (started now if needed); null when off.
    bool startTcpServices(int index, QString *error = nullptr);
    RawPortSink *rawSink(int index) const;
    LpdSink *lpdSink(int index) const;
    TelnetService *telnet(int index) const;
    quint16 rawPort() const { return m_rawPort; }
    quint16 lpdPort() const { return m_lpdPort; }
    quint16 telnetPort() const { return m_telnetPort; }

    // Sends traps from every printer in turn to host:port for `seconds`
    // (at most `ratePerSecond` per second, 0 = as fast as the loop runs),
    // then emits floodFinished with the number sent. False when the
    // target is not on loopback or a flood runs.
    bool startFlood(const QString &host, quint16 port, double seconds, double ratePerSecond = 0);

    // A power restore: every printer restarts and sends its cold-start trap
    // to host:port, the traps spread evenly over `spreadMs` (0: all in one
    // go), then stormFinished with the number sent. With a `namePrefix`,
    // each printer is first renamed to the prefix followed by its serial,
    // so that a re-read identity can be told from the stored one. False
    // when the target is not on loopback or a storm runs.
    bool startColdStartStorm(const QString &host, quint16 port, int spreadMs, const QString &namePrefix = QString());

    // Datagrams that could not be decoded as SNMP v1 requests.
    quint64 malformed() const { return m_malformed; }
    quint64 answersSent() const { return m_answersSent; }

signals:
    void requestReceived(int index, const RequestRecord &record);
    void trapSent(int index, int generic, int specific);
    void restarted(int index);
    void locateAnswered(int answers);
    void floodFinished(quint64 sent);
    void stormFinished(quint64 sent);

private:
    struct Services {
        RawPortSink *raw = nullptr;
        LpdSink *lpd = nullptr;
        TelnetService *telnet = nullptr;
    };
    struct PendingLocate {
        std::shared_ptr<ber::Message> request;
        quint32 peer;
        quint16 peerPort;
        int nextIndex;
    };

    bool bindAll(QString *error);
    void onDatagram(int socket, quint32 local, quint32 peer, quint16 peerPort, const QByteArray &data);
    void handle(int index, const ber::Message &request, quint32 peer, quint16 peerPort, bool viaLocate);
    void sendAnswer(int index, const ber::Message &response, quint32 peer, quint16 peerPort);
    void runLocate();
    void restartPrinter(int index);
    void calibrate(int index);
    bool trapDestination(int index, quint32 &host, quint16 &port) const;
    QByteArray encodeTrap(int index, int generic, int specific, const QString &text) const;
    bool sendFrom(int index, quint32 to, quint16 port, const std::string &bytes);
    void floodStep();
    void stormStep();
    qint64 now() const { return m_clock.elapsed(); }

    Options m_options;
    ObjectSchema m_schema;
    QStringList m_warnings;
    std::vector<std::unique_ptr<SimulatedPrinter>> m_printers;
    std::vector<int> m_sockets; // per printer
    std::vector<int> m_printerBySocket; // descriptor -> printer index
    QHash<quint32, int> m_printerByAddress;
    UdpEndpoints *m_udp = nullptr;
    int m_locateSocket = -1;
    bool m_shared = false;
    bool m_running = false;
    quint16 m_port = 0;
    quint16 m_locatePort = 0;
    QString m_trapHost;
    quint16 m_trapPort = 0;
    int m_recordLimit = 0;
    QElapsedTimer m_clock;
    std::deque<PendingLocate> m_locates;
    QTimer *m_locateTimer = nullptr;
    QList<RelayAgentServer *> m_relays;
    QHash<int, Services> m_services;
    quint16 m_rawPort = 0;
    quint16 m_lpdPort = 0;
    quint16 m_telnetPort = 0;
    quint64 m_malformed = 0;
    quint64 m_answersSent = 0;
    quint64 m_trapsSent = 0;

    QTimer *m_floodTimer = nullptr;
    quint32 m_floodHost = 0;
    quint16 m_floodPort = 0;
    qint64 m_floodEnd = 0;
    qint64 m_floodStart = 0;
    double m_floodRate = 0;
    quint64 m_floodSent = 0;
    int m_floodNext = 0;
    std::vector<std::string> m_floodTraps;

    QTimer *m_stormTimer = nullptr;
    quint32 m_stormHost = 0;
    quint16 m_stormPort = 0;
    qint64 m_stormStart = 0;
    int m_stormSpreadMs = 0;
    int m_stormNext = 0;
    quint64 m_stormSent = 0;
    QString m_stormPrefix;
};
