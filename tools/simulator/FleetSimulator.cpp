/*
 * Runs a fleet of simulated SNMP printers on loopback addresses. start checks the options, builds
 * the shared schema from a catalogue, creates one SimulatedPrinter per address and binds UDP
 * sockets: one per printer, or a single wildcard socket when descriptors run short. It also binds
 * a locate endpoint and can add raw, LPD and telnet listeners. Datagrams arrive in onDatagram
 * through the UdpEndpoints receiver: direct requests go to handle at once, while locate requests
 * are queued and fanned out to the answering printers in timed bursts by runLocate. handle records
 * each request, lets the printer answer, and schedules delayed answers, restarts and calibration
 * traps with single-shot timers that first check m_running. Three repeating timers drive locate
 * bursts, trap floods and cold-start storms, and stop releases everything and runs on every start
 * failure.
 */
#include "FleetSimulator.h"

#include "AddressPlan.h"
#include "snmp/BerValue.h"
#include "Catalogue.h"
#include "PrinterObjects.h"
#include "UdpEndpoints.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/resource.h>

namespace {
// Upper bound for the printer count that start accepts.
constexpr int MaxPrinters = 20000;
// Descriptors kept free for everything but the printers' sockets.
constexpr int SpareDescriptors = 96;
// How many times bindAll rebinds everything on a fresh automatic port when that port proves to be
// taken on some printer's address.
constexpr int BindAttempts = 40;
// Most traps floodStep sends in one timer tick, with or without a rate limit.
constexpr int FloodBatch = 256;
// Large buffers on the sockets that take many datagrams at once: the locate
// endpoint, and the shared socket, which takes a whole fleet's requests.
constexpr int BigReceiveBuffer = 4 * 1024 * 1024;
constexpr int SharedReceiveBuffer = 64 * 1024 * 1024;

// Text used for a trap's event varbind and for the printer's last event; unknown numbers fall back
// to a generic text, e.g. 42 gives "Event 42".
QString eventText(int specific)
{
    using namespace PrinterObjects;
    switch (specific) {
    case TrapColdStart:
        return QStringLiteral("Cold Start");
    case TrapHeadUp:
        return QStringLiteral("Head Up");
    case TrapNoPaper:
        return QStringLiteral("Out of Media");
    case TrapRecalibrating:
        return QStringLiteral("Recalibrating");
    case TrapRecalFailed:
        return QStringLiteral("Recalibration Failed");
    case TrapRecalSucc:
        return QStringLiteral("Recalibration Successful");
    case TrapOnline:
        return QStringLiteral("Online");
    case TrapRibbonOut:
        return QStringLiteral("Ribbon Out");
    default:
        return QStringLiteral("Event %1").arg(specific);
    }
}

// Raises the soft open-file limit to the hard limit when it is lower and returns the soft limit
// then in force; 1024 is assumed if the limit cannot be read.
int descriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    // The setrlimit result is not checked; the second getrlimit reads back whichever limit
    // actually applies.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Capped at 2^30 so that an unlimited or huge limit still fits in an int.
    return limit.rlim_cur > rlim_t(1 << 30) ? (1 << 30) : int(limit.rlim_cur);
}

// Deterministic identity from the zero-based index: index 4 gives type TX300 (4 % 3 = 1), field
// DT, firmware 1.07, serial S0000005, name PRN-00005 and location Bay 1, with each run of 50
// printers sharing a bay.
SimulatedPrinter::Identity identityFor(int index)
{
    static const char *const types[] = {"TX200", "TX300", "TX600"};
    SimulatedPrinter::Identity identity;
    identity.type = QLatin1String(types[index % 3]);
    identity.field = index % 2 ? QStringLiteral("TT") : QStringLiteral("DT");
    identity.firmware = index % 4 == 3 ? QStringLiteral("1.08") : QStringLiteral("1.07");
    identity.serial = QStringLiteral("S%1").arg(index + 1, 7, 10, QLatin1Char('0'));
    identity.name = QStringLiteral("PRN-%1").arg(index + 1, 5, 10, QLatin1Char('0'));
    identity.location = QStringLiteral("Bay %1").arg(index / 50 + 1);
    identity.contact = QStringLiteral("Facilities");
    return identity;
}

// The model objects of printer `index`: head resolution 200 on every third
// printer (300 on the others), no cutter on the odd ones, and one printer in
// four that cannot switch its print mode (mode support 0).
void setModel(SimulatedPrinter &printer, const ObjectSchema &schema, int index)
{
    // Looks up "<SettingsPrefix><number>.0" in the schema and skips objects the catalogue lacks;
    // the value is BER-encoded as an integer but stored under the schema's own type for that
    // object.
    const auto store = [&](const char *number, qint32 value) {
        const int object = schema.find(QLatin1String(PrinterObjects::SettingsPrefix) + QLatin1String(number)
                                       + QLatin1String(".0"));
        if (object < 0)
            return;
        std::string content;
        ber::encodeInteger(value, content);
        printer.store(object, schema.at(object).type, content);
    };
    // Index 2, for example, gets resolution 300 (2 % 3 = 2), setting 36 equal to 1 (even index)
    // and setting 37 equal to 0 (2 % 4 = 2).
    store("35", index % 3 == 0 ? 200 : 300);
    store("36", index % 2 == 0 ? 1 : 0);
    store("37", index % 4 == 2 ? 0 : 1);
}

// Values that fail BER validation are shown as hex of their raw content, so malformed varbinds
// still show up in the record.
QString recordText(std::uint8_t type, const std::string &content)
{
    if (ber::validateValue(type, content) != ber::Error::None)
        return QString::fromLatin1(QByteArray(content.data(), qsizetype(content.size())).toHex());
    const std::string text = ber::valueToText(type, content);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
} // namespace

// The timers are created here, so stop(), which the destructor also calls, can always stop them.
// The locate timer repeats until its queue empties, and the storm timer is precise because its
// spread is measured in milliseconds.
FleetSimulator::FleetSimulator(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    m_locateTimer = new QTimer(this);
    m_locateTimer->setSingleShot(false);
    connect(m_locateTimer, &QTimer::timeout, this, &FleetSimulator::runLocate);
    m_floodTimer = new QTimer(this);
    m_floodTimer->setInterval(0);
    connect(m_floodTimer, &QTimer::timeout, this, &FleetSimulator::floodStep);
    m_stormTimer = new QTimer(this);
    m_stormTimer->setTimerType(Qt::PreciseTimer);
    connect(m_stormTimer, &QTimer::timeout, this, &FleetSimulator::stormStep);
}

FleetSimulator::~FleetSimulator()
{
    stop();
}

bool FleetSimulator::start(QString *error)
{
    // Every failure path calls stop, so sockets, relays and TCP services set up so far are
    // released before the error text is returned.
    const auto fail = [&](const QString &text) {
        stop();
        if (error)
            *error = text;
        return false;
    };
    if (m_running)
        return fail(QStringLiteral("the fleet runs already"));
    if (m_options.count < 1 || m_options.count > MaxPrinters)
        return fail(QStringLiteral("printer count %1 is outside 1 to %2").arg(m_options.count).arg(MaxPrinters));
    const auto first = AddressPlan::parse(m_options.firstAddress);
    if (!first || !AddressPlan::usableHost(*first))
        return fail(QStringLiteral("first address %1 is no usable loopback host address").arg(m_options.firstAddress));
    if (!AddressPlan::nth(*first, m_options.count - 1))
        return fail(
            QStringLiteral("%1 printers from %2 leave 127.0.0.0/8").arg(m_options.count).arg(m_options.firstAddress));
    const auto locate = AddressPlan::parse(m_options.locateAddress);
    if (!locate || !AddressPlan::isLoopback(*locate))
        return fail(QStringLiteral("locate address %1 is not on loopback").arg(m_options.locateAddress));
    const auto trapHost = AddressPlan::parse(m_options.trapHost);
    if (!trapHost || !AddressPlan::isLoopback(*trapHost))
        return fail(QStringLiteral("trap host %1 is not on loopback").arg(m_options.trapHost));

    Catalogue catalogue;
    QString catalogueError;
    const QString path = m_options.cataloguePath.isEmpty() ? Catalogue::defaultPath() : m_options.cataloguePath;
    if (!catalogue.load(path, &catalogueError))
        return fail(catalogueError);
    m_warnings.clear();
    m_schema.build(catalogue, &m_warnings);

    m_printers.clear();
    m_printerByAddress.clear();
    // Keeps the records of all printers near a million entries: 20000 printers give 1000000 /
    // 20000 = 50 per printer, 10 printers give 100000, so the option decides; the floor of 20 only
    // applies when the option itself allows it.
    m_recordLimit = qMin(m_options.recordLimit, qMax(20, 1000000 / m_options.count));
    m_trapHost = m_options.trapHost;
    m_trapPort = m_options.trapPort;
    // Printer i takes the i-th address counted from the first one. The last remoteCount printers
    // do not answer locate: with count 10 and remoteCount 3, indices 7 to 9 stay silent.
    for (int i = 0; i < m_options.count; ++i) {
        const quint32 address = *AddressPlan::nth(*first, i);
        auto printer = std::make_unique<SimulatedPrinter>(&m_schema, address, identityFor(i));
        printer->setCommunities(m_options.readCommunity, m_options.writeCommunity, m_options.trapCommunity);
        printer->setDefaultTrapHost(m_trapHost);
        setModel(*printer, m_schema, i);
        printer->answersLocate = i < m_options.count - m_options.remoteCount;
        m_printerByAddress.insert(address, i);
        m_printers.push_back(std::move(printer));
    }
    // A locate endpoint on a printer's address only clashes when it would share the printer port,
    // which is the case when locatePort is 0 or equal to it.
    if (m_printerByAddress.contains(*locate) && (m_options.locatePort == 0 || m_options.locatePort == m_options.port))
        return fail(QStringLiteral("the locate endpoint %1 is a printer's address").arg(m_options.locateAddress));

    // No printers when TCP services are off, all printers when the service count is negative,
    // otherwise the count capped at the fleet size.
    const int services = !m_options.tcpServices          ? 0
                         : m_options.tcpServiceCount < 0 ? m_options.count
                                                         : qMin(m_options.tcpServiceCount, m_options.count);
    const int limit = descriptorLimit();
    // One wildcard socket is used when asked for or when one descriptor per printer, three per
    // TCP-service printer and the spare ones exceed the limit: with a limit of 1024, 1000 printers
    // and no services, 1000 + 96 > 1024, so the socket is shared.
    m_shared = m_options.sharedSocket || m_options.count + 3 * services + SpareDescriptors > limit;
    // A shared UDP socket does not reduce the three listening descriptors per TCP-service printer,
    // so those must fit on their own.
    if (3 * services + SpareDescriptors > limit)
        return fail(
            QStringLiteral("%1 printers with TCP services need more than %2 descriptors").arg(services).arg(limit));

    m_udp = new UdpEndpoints(this);
    if (!m_udp->isValid())
        return fail(QStringLiteral("epoll: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Unpacks each received datagram into the arguments onDatagram takes.
    m_udp->setReceiver([this](const UdpEndpoints::Datagram &d) {
        onDatagram(d.socket, d.localAddress, d.peerAddress, d.peerPort, d.data);
    });
    // bindAll writes its message to *error, so it is copied before fail writes it back; with a
    // null error pointer the text is empty.
    if (!bindAll(error)) {
        const QString text = error ? *error : QString();
        return fail(text);
    }
    // The clock starts just before every printer boots at time 0.
    m_clock.start();
    for (auto &printer : m_printers)
        printer->boot(0);
    // m_running is set before the TCP services start; a service that fails to listen still takes
    // down the whole fleet through fail.
    m_running = true;
    for (int i = 0; i < services; ++i) {
        QString serviceError;
        if (!startTcpServices(i, &serviceError))
            return fail(serviceError);
    }
    return true;
}

// Each attempt closes all sockets and rebuilds the socket maps from scratch. With port 0 the first
// printer's bound port becomes the port of every other printer and of the locate endpoint. If an
// address already uses that port, the attempt is repeated to draw a new port.
bool FleetSimulator::bindAll(QString *error)
{
    const quint32 locate = *AddressPlan::parse(m_options.locateAddress);
    QString text;
    for (int attempt = 0; attempt < BindAttempts; ++attempt) {
        m_udp->closeAll();
        m_sockets.assign(m_printers.size(), -1);
        m_printerBySocket.clear();
        m_locateSocket = -1;
        quint16 port = m_options.port;
        bool retry = false;
        int code = 0;
        if (m_shared) {
            // In shared mode every printer's entry in m_sockets is this one descriptor, and
            // onDatagram tells the printers apart by the local address a datagram was sent to.
            const int fd = m_udp->bindLoopbackWildcard(port, &text);
            // A failed wildcard bind is not retried.
            if (fd < 0)
                break;
            port = UdpEndpoints::boundPort(fd);
            UdpEndpoints::setReceiveBuffer(fd, SharedReceiveBuffer);
            m_sockets.assign(m_printers.size(), fd);
        } else {
            for (size_t i = 0; i < m_printers.size(); ++i) {
                const int fd = m_udp->bind(m_printers[i]->address(), port, &text, &code);
                if (fd < 0) {
                    text = QStringLiteral("printer %1:%2: %3").arg(m_printers[i]->addressText()).arg(port).arg(text);
                    retry = m_options.port == 0 && code == EADDRINUSE;
                    break;
                }
                if (i == 0)
                    port = UdpEndpoints::boundPort(fd);
                m_sockets[i] = fd;
                // The table is indexed by descriptor number and grows 1024 entries past the new
                // descriptor, so it is not resized for each socket; -1 marks descriptors that
                // belong to no printer.
                if (size_t(fd) >= m_printerBySocket.size())
                    m_printerBySocket.resize(size_t(fd) + 1024, -1);
                m_printerBySocket[size_t(fd)] = int(i);
            }
            // Descriptors are filled in order, so a negative last entry means the loop stopped
            // early; count is at least 1, so back() always exists.
            if (m_sockets.back() < 0) {
                if (retry)
                    continue;
                break;
            }
        }
        // The locate endpoint follows the printer port unless it has a port of its own.
        const quint16 locatePort = m_options.locatePort ? m_options.locatePort : port;
        const int fd = m_udp->bind(locate, locatePort, &text, &code, m_shared);
        if (fd < 0) {
            text = QStringLiteral("locate endpoint %1:%2: %3").arg(m_options.locateAddress).arg(locatePort).arg(text);
            // Retrying only helps when both ports were chosen automatically.
            if (m_options.port == 0 && m_options.locatePort == 0 && code == EADDRINUSE)
                continue;
            break;
        }
        UdpEndpoints::setReceiveBuffer(fd, BigReceiveBuffer);
        m_locateSocket = fd;
        m_port = port;
        m_locatePort = locatePort;
        return true;
    }
    // Reached after the last attempt or a failure that is not retried; the most recent message is
    // reported.
    m_udp->closeAll();
    if (error)
        *error = text;
    return false;
}

// Pending single-shot answers, restarts and calibration traps are not cancelled; they check
// m_running when they fire and then do nothing.
void FleetSimulator::stop()
{
    m_running = false;
    m_locateTimer->stop();
    m_floodTimer->stop();
    m_stormTimer->stop();
    m_locates.clear();
    if (m_udp) {
        // Closed now so the ports are free at once; deleted later, since
        // stop() may run inside one of its own deliveries.
        m_udp->setReceiver({});
        m_udp->closeAll();
        m_udp->deleteLater();
        m_udp = nullptr;
    }
    // m_sockets keeps one entry per printer, each set to -1, so printer indexes still address it.
    m_sockets.assign(m_printers.size(), -1);
    m_printerBySocket.clear();
    m_locateSocket = -1;
    for (RelayAgentServer *relay : std::as_const(m_relays)) {
        relay->close();
        relay->deleteLater();
    }
    m_relays.clear();
    // Each listener's deletion is scheduled first, then it is closed at once so its port is free
    // immediately.
    for (const Services &services : std::as_const(m_services)) {
        for (QObject *service : {static_cast<QObject *>(services.raw), static_cast<QObject *>(services.lpd),
                                 static_cast<QObject *>(services.telnet)})
            service->deleteLater();
        services.raw->close();
        services.lpd->close();
        services.telnet->close();
    }
    m_services.clear();
}

QString FleetSimulator::address(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    return m_printers[size_t(index)]->addressText();
}

// Returns -1 both for text that does not parse as an address and for an address no printer has.
int FleetSimulator::indexOf(const QString &address) const
{
    const auto parsed = AddressPlan::parse(address);
    return parsed ? m_printerByAddress.value(*parsed, -1) : -1;
}

SimulatedPrinter *FleetSimulator::printer(int index)
{
    return index >= 0 && index < count() ? m_printers[size_t(index)].get() : nullptr;
}

const SimulatedPrinter *FleetSimulator::printer(int index) const
{
    return index >= 0 && index < count() ? m_printers[size_t(index)].get() : nullptr;
}

SimulatedPrinter *FleetSimulator::printer(const QString &address)
{
    return printer(indexOf(address));
}

// Empty when the printer index or the OID is unknown; the value is read at the fleet's current
// time.
QString FleetSimulator::valueText(int index, const QString &oid) const
{
    const SimulatedPrinter *p = printer(index);
    const int object = m_schema.find(oid);
    if (!p || object < 0)
        return QString();
    std::uint8_t type = 0;
    std::string content;
    p->value(object, type, content, now());
    return recordText(type, content);
}

// type is a BER tag from 0 to 255; the text goes through Latin-1 into valueFromText. Returns false
// when the text does not parse or the printer rejects the store.
bool FleetSimulator::setValue(int index, const QString &oid, int type, const QString &text)
{
    SimulatedPrinter *p = printer(index);
    const int object = m_schema.find(oid);
    if (!p || object < 0 || type < 0 || type > 255)
        return false;
    std::string content;
    const QByteArray raw = text.toLatin1();
    if (ber::valueFromText(std::uint8_t(type), std::string_view(raw.constData(), size_t(raw.size())), content)
        != ber::Error::None)
        return false;
    return p->store(object, std::uint8_t(type), content) == ber::NoError;
}

// Changes the fleet host and port for later traps; trapDestination still prefers a printer's own
// trap address over this host.
void FleetSimulator::setTrapTarget(const QString &host, quint16 port)
{
    m_trapHost = host;
    m_trapPort = port;
    for (auto &printer : m_printers)
        printer->setDefaultTrapHost(host);
}

QList<RequestRecord> FleetSimulator::requests(int index) const
{
    const SimulatedPrinter *p = printer(index);
    return p ? p->record() : QList<RequestRecord>();
}

// Also clears the relay agents' records and the data collected by the TCP sinks.
void FleetSimulator::clearRecords()
{
    for (auto &printer : m_printers)
        printer->clearRecord();
    for (RelayAgentServer *relay : std::as_const(m_relays))
        relay->clearRecord();
    for (const Services &services : std::as_const(m_services)) {
        if (services.raw)
            services.raw->clear();
        if (services.lpd)
            services.lpd->clear();
        if (services.telnet)
            services.telnet->clear();
    }
}

// Only loopback addresses are accepted. A relay that fails to start is deleted at once; started
// relays belong to the fleet and are closed by stop.
RelayAgentServer *FleetSimulator::addRelayAgent(const RelayAgentConfig &config, QString *error)
{
    if (!config.address.isLoopback()) {
        if (error)
            *error = QStringLiteral("relay agent address %1 is not on loopback").arg(config.address.toString());
        return nullptr;
    }
    auto *relay = new RelayAgentServer(config, this);
    if (!relay->start(error)) {
        delete relay;
        return nullptr;
    }
    m_relays << relay;
    return relay;
}

// The first successful listen fixes each service port, so later printers reuse the same raw, LPD
// and telnet port numbers. On a failure the objects created for this printer are deleted and none
// are kept.
bool FleetSimulator::startTcpServices(int index, QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!m_options.tcpServices)
        return fail(QStringLiteral("TCP services are off"));
    SimulatedPrinter *p = printer(index);
    if (!p)
        return fail(QStringLiteral("no printer %1").arg(index));
    // Calling this again for a printer that already has its services is harmless.
    if (m_services.contains(index))
        return true;
    const QHostAddress address(p->address());
    Services services;
    QString text;
    services.raw = new RawPortSink(this);
    if (!services.raw->listen(address, m_rawPort ? m_rawPort : m_options.rawPort, &text)) {
        delete services.raw;
        return fail(QStringLiteral("raw port of %1: %2").arg(p->addressText(), text));
    }
    m_rawPort = services.raw->port();
    services.lpd = new LpdSink(this);
    if (!services.lpd->listen(address, m_lpdPort ? m_lpdPort : m_options.lpdPort, &text)) {
        delete services.raw;
        delete services.lpd;
        return fail(QStringLiteral("LPD port of %1: %2").arg(p->addressText(), text));
    }
    m_lpdPort = services.lpd->port();
    services.telnet = new TelnetService(p->description(), this);
    if (!services.telnet->listen(address, m_telnetPort ? m_telnetPort : m_options.telnetPort, &text)) {
        delete services.raw;
        delete services.lpd;
        delete services.telnet;
        return fail(QStringLiteral("telnet port of %1: %2").arg(p->addressText(), text));
    }
    m_telnetPort = services.telnet->port();
    m_services.insert(index, services);
    return true;
}

RawPortSink *FleetSimulator::rawSink(int index) const
{
    return m_services.value(index).raw;
}

LpdSink *FleetSimulator::lpdSink(int index) const
{
    return m_services.value(index).lpd;
}

TelnetService *FleetSimulator::telnet(int index) const
{
    return m_services.value(index).telnet;
}

// Only decoded Get, GetNext and Set PDUs count as requests; anything else sent to a known endpoint
// adds to m_malformed and gets no answer.
void FleetSimulator::onDatagram(int socket, quint32 local, quint32 peer, quint16 peerPort, const QByteArray &data)
{
    if (!m_running)
        return;
    auto request = std::make_shared<ber::Message>();
    const ber::Error decoded = ber::decodeMessage(std::string_view(data.constData(), size_t(data.size())), *request);
    const bool isRequest = decoded == ber::Error::None
                           && (request->pdu == ber::TagGetRequest || request->pdu == ber::TagGetNextRequest
                               || request->pdu == ber::TagSetRequest);
    if (socket == m_locateSocket) {
        if (!isRequest) {
            ++m_malformed;
            return;
        }
        m_locates.push_back({request, peer, peerPort, 0});
        // The timer is started at interval 0 only when idle, so a request that arrives during a
        // burst waits its turn in the queue.
        if (!m_locateTimer->isActive()) {
            m_locateTimer->setInterval(0);
            m_locateTimer->start();
        }
        return;
    }
    // Shared mode finds the printer by destination address, separate mode by descriptor; datagrams
    // matching no printer are dropped without counting as malformed.
    int index = -1;
    if (m_shared)
        index = m_printerByAddress.value(local, -1);
    else if (socket >= 0 && size_t(socket) < m_printerBySocket.size())
        index = m_printerBySocket[size_t(socket)];
    if (index < 0)
        return;
    if (!isRequest) {
        ++m_malformed;
        return;
    }
    handle(index, *request, peer, peerPort, false);
}

// The request is recorded and announced before the printer handles it, so requests that get no
// answer still appear in the record.
void FleetSimulator::handle(int index, const ber::Message &request, quint32 peer, quint16 peerPort, bool viaLocate)
{
    SimulatedPrinter *p = m_printers[size_t(index)].get();
    RequestRecord entry;
    entry.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    entry.elapsedMs = now();
    entry.pdu = request.pdu;
    entry.community = QString::fromLatin1(request.community.data(), qsizetype(request.community.size()));
    entry.requestId = request.requestId;
    entry.peerAddress = AddressPlan::format(peer);
    entry.peerPort = peerPort;
    entry.viaLocate = viaLocate;
    entry.varBinds.reserve(qsizetype(request.varBinds.size()));
    for (const ber::VarBind &vb : request.varBinds) {
        SnmpTextObject recorded;
        recorded.oid = QString::fromStdString(ber::oidToText(vb.oid));
        recorded.type = vb.type;
        recorded.value = recordText(vb.type, vb.value);
        entry.varBinds << recorded;
    }
    p->appendRecord(entry, m_recordLimit);
    emit requestReceived(index, entry);

    SimulatedPrinter::Outcome outcome = p->handle(request, now(), m_options.calibrateWithReadCommunity);
    if (outcome.answer) {
        // A slow printer's response is copied into the timer and dropped if the fleet has stopped
        // in the meantime.
        if (p->slowMs > 0) {
            QTimer::singleShot(p->slowMs, this, [this, index, response = outcome.response, peer, peerPort] {
                if (m_running)
                    sendAnswer(index, response, peer, peerPort);
            });
        } else {
            sendAnswer(index, outcome.response, peer, peerPort);
        }
    }
    // The restart runs after restartDelayMs, which gives the answer time to leave first.
    if (outcome.restart) {
        QTimer::singleShot(m_options.restartDelayMs, this, [this, index] {
            if (m_running)
                restartPrinter(index);
        });
    }
    if (outcome.calibrate)
        calibrate(index);
}

// If the response would not fit in one datagram, the same message is sent with status tooBig and
// no varbinds. Only answers that are actually sent are counted.
void FleetSimulator::sendAnswer(int index, const ber::Message &response, quint32 peer, quint16 peerPort)
{
    std::string bytes;
    if (ber::encodeMessage(response, bytes) == ber::Error::DatagramTooLarge) {
        ber::Message tooBig = response;
        tooBig.errorStatus = ber::TooBig;
        tooBig.errorIndex = 0;
        tooBig.varBinds.clear();
        ber::encodeMessage(tooBig, bytes);
    }
    if (sendFrom(index, peer, peerPort, bytes))
        ++m_answersSent;
}

// Sends from the printer's own socket and source address, so even on the shared socket a reply
// comes from the printer that was asked.
bool FleetSimulator::sendFrom(int index, quint32 to, quint16 port, const std::string &bytes)
{
    // Nothing leaves loopback.
    if (!m_udp || !AddressPlan::isLoopback(to) || port == 0)
        return false;
    // m_sockets is indexed directly; the check on m_udp above rules out calls after stop.
    return m_udp->send(m_sockets[size_t(index)], m_printers[size_t(index)]->address(), to, port,
                       QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
}

// At most locateBurst printers are handled per tick across the whole queue, and printers that do
// not answer locate are skipped without using the budget. With a burst of 100 and 250 printers,
// one request takes three ticks (100, 100, 50), and 50 of the third tick's budget go to the next
// queued request.
void FleetSimulator::runLocate()
{
    int budget = qMax(1, m_options.locateBurst);
    while (budget > 0 && !m_locates.empty()) {
        PendingLocate &locate = m_locates.front();
        while (budget > 0 && locate.nextIndex < count()) {
            const int index = locate.nextIndex++;
            if (!m_printers[size_t(index)]->answersLocate)
                continue;
            handle(index, *locate.request, locate.peer, locate.peerPort, true);
            --budget;
        }
        if (locate.nextIndex >= count()) {
            // nextIndex equals count here.
            emit locateAnswered(locate.nextIndex);
            m_locates.pop_front();
        }
    }
    if (m_locates.empty())
        m_locateTimer->stop();
    else
        m_locateTimer->setInterval(m_options.locateBurstIntervalMs);
}

void FleetSimulator::restartPrinter(int index)
{
    SimulatedPrinter *p = printer(index);
    if (!p)
        return;
    p->restarted(now());
    sendTrap(index, PrinterObjects::TrapColdStart, m_options.coldStartGeneric);
    emit restarted(index);
}

// Recalibrating is sent after one step and the result after two. The result is picked when the
// second timer fires, so a change to calibrationFails in between still counts.
void FleetSimulator::calibrate(int index)
{
    const int step = m_options.calibrationStepMs;
    QTimer::singleShot(step, this, [this, index] {
        if (m_running)
            sendTrap(index, PrinterObjects::TrapRecalibrating);
    });
    QTimer::singleShot(2 * step, this, [this, index] {
        if (!m_running)
            return;
        const SimulatedPrinter *p = printer(index);
        sendTrap(index, p && p->calibrationFails ? PrinterObjects::TrapRecalFailed : PrinterObjects::TrapRecalSucc);
    });
}

// False when traps are off, the fleet trap port is 0, or the address does not parse or is not
// loopback. A printer's own trap address overrides the fleet host, but the port is always the
// fleet's.
bool FleetSimulator::trapDestination(int index, quint32 &host, quint16 &port) const
{
    const SimulatedPrinter *p = printer(index);
    if (!p || !p->trapsEnabled() || m_trapPort == 0)
        return false;
    const auto address = AddressPlan::parse(p->trapAddress().isEmpty() ? m_trapHost : p->trapAddress());
    if (!address || !AddressPlan::isLoopback(*address))
        return false;
    host = *address;
    port = m_trapPort;
    return true;
}

QByteArray FleetSimulator::encodeTrap(int index, int generic, int specific, const QString &text) const
{
    const SimulatedPrinter *p = m_printers[size_t(index)].get();
    ber::Message trap;
    trap.pdu = ber::TagTrap;
    trap.community = p->trapCommunity().toStdString();
    ber::oidFromText(PrinterObjects::Enterprise, trap.enterprise);
    const quint32 address = p->address();
    trap.agentAddress = {std::uint8_t(address >> 24), std::uint8_t(address >> 16), std::uint8_t(address >> 8),
                         std::uint8_t(address)};
    trap.genericTrap = generic;
    trap.specificTrap = specific;
    trap.timeStamp = p->upTime(now());
    ber::VarBind vb;
    ber::oidFromText(PrinterObjects::EventText, vb.oid);
    vb.type = ber::TagOctetString;
    const QByteArray raw = text.toLatin1();
    vb.value.assign(raw.constData(), size_t(raw.size()));
    trap.varBinds.push_back(vb);
    std::string bytes;
    ber::encodeMessage(trap, bytes);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// An empty text selects the standard event text. The last event is set before sending, so it
// changes even when the trap cannot be sent.
bool FleetSimulator::sendTrap(int index, int specific, int generic, const QString &text)
{
    SimulatedPrinter *p = printer(index);
    quint32 host = 0;
    quint16 port = 0;
    if (!p || !m_running || !trapDestination(index, host, port))
        return false;
    const QString event = text.isEmpty() ? eventText(specific) : text;
    p->setLastEvent(event);
    const QByteArray bytes = encodeTrap(index, generic, specific, event);
    if (!sendFrom(index, host, port, bytes.toStdString()))
        return false;
    ++m_trapsSent;
    emit trapSent(index, generic, specific);
    return true;
}

// Refused when the fleet is down, a flood is already running, the target is not loopback, the port
// is 0 or the duration is not positive. 2.5 seconds, for example, give an end 2500 ms after the
// start.
bool FleetSimulator::startFlood(const QString &host, quint16 port, double seconds, double ratePerSecond)
{
    const auto address = AddressPlan::parse(host);
    if (!m_running || m_floodTimer->isActive() || !address || !AddressPlan::isLoopback(*address) || port == 0
        || seconds <= 0)
        return false;
    m_floodHost = *address;
    m_floodPort = port;
    m_floodRate = ratePerSecond;
    m_floodSent = 0;
    m_floodNext = 0;
    m_floodStart = now();
    m_floodEnd = m_floodStart + qint64(seconds * 1000);
    // Prepared once: the flood measures the receiver, not our encoder.
    m_floodTraps.clear();
    m_floodTraps.reserve(m_printers.size());
    for (int i = 0; i < count(); ++i)
        m_floodTraps.push_back(
            encodeTrap(i, ber::EnterpriseSpecific, PrinterObjects::TrapOnline, eventText(PrinterObjects::TrapOnline))
                .toStdString());
    // A 1 ms tick when rate-limited; otherwise interval 0, so batches go out as fast as the event
    // loop allows.
    m_floodTimer->setInterval(ratePerSecond > 0 ? 1 : 0);
    m_floodTimer->start();
    return true;
}

// Printers take turns round robin. Rate limiting sends floor(elapsed seconds × rate) + 1 traps in
// total: at 1000 per second after 250 ms, 251 are due, and with 200 sent, min(256, 51) = 51 go
// now. A negative allowance sends nothing.
void FleetSimulator::floodStep()
{
    const qint64 t = now();
    if (t >= m_floodEnd) {
        m_floodTimer->stop();
        m_floodTraps.clear();
        emit floodFinished(m_floodSent);
        return;
    }
    qint64 allowed = FloodBatch;
    if (m_floodRate > 0) {
        const qint64 due = qint64(std::floor(double(t - m_floodStart) / 1000.0 * m_floodRate)) + 1;
        allowed = qMin<qint64>(FloodBatch, due - qint64(m_floodSent));
    }
    for (qint64 n = 0; n < allowed; ++n) {
        const int index = m_floodNext;
        m_floodNext = (m_floodNext + 1) % count();
        if (sendFrom(index, m_floodHost, m_floodPort, m_floodTraps[size_t(index)])) {
            ++m_floodSent;
            ++m_trapsSent;
        }
    }
}

// A spread of 0 restarts every printer in the first tick.
bool FleetSimulator::startColdStartStorm(const QString &host, quint16 port, int spreadMs, const QString &namePrefix)
{
    const auto address = AddressPlan::parse(host);
    if (!m_running || m_stormTimer->isActive() || !address || !AddressPlan::isLoopback(*address) || port == 0
        || spreadMs < 0)
        return false;
    m_stormHost = *address;
    m_stormPort = port;
    m_stormSpreadMs = spreadMs;
    m_stormPrefix = namePrefix;
    m_stormNext = 0;
    m_stormSent = 0;
    m_stormStart = now();
    m_stormTimer->setInterval(spreadMs > 0 ? 1 : 0);
    m_stormTimer->start();
    return true;
}

void FleetSimulator::stormStep()
{
    // Printers due by now on an even spread; the last ones at spreadMs.
    const qint64 elapsed = now() - m_stormStart;
    // count × (elapsed + 1) / (spread + 1), so with 1000 printers and a spread of 999 ms, 500 are
    // due at 499 ms and all of them by the end.
    const int due = m_stormSpreadMs > 0 && elapsed < m_stormSpreadMs
                        ? int(qint64(count()) * (elapsed + 1) / (m_stormSpreadMs + 1))
                        : count();
    for (; m_stormNext < due; ++m_stormNext) {
        const int index = m_stormNext;
        SimulatedPrinter *p = m_printers[size_t(index)].get();
        // With a prefix, each printer is renamed to the prefix followed by its serial before
        // restarting.
        if (!m_stormPrefix.isEmpty())
            p->setName(m_stormPrefix + p->identity().serial);
        p->restarted(now());
        const QString event = eventText(PrinterObjects::TrapColdStart);
        p->setLastEvent(event);
        const QByteArray trap = encodeTrap(index, m_options.coldStartGeneric, PrinterObjects::TrapColdStart, event);
        if (sendFrom(index, m_stormHost, m_stormPort, trap.toStdString())) {
            ++m_stormSent;
            ++m_trapsSent;
        }
        emit restarted(index);
    }
    // The isActive check stops the timer and emits stormFinished only once.
    if (m_stormNext >= count() && m_stormTimer->isActive()) {
        m_stormTimer->stop();
        emit stormFinished(m_stormSent);
    }
}
