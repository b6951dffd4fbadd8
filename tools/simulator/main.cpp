// vantrel-sim: a fleet of simulated printers on loopback, driven through a
// line-based control port. Prints "ready control=<port>" once every socket
// is bound.

#include "AddressPlan.h"
#include "ControlServer.h"
#include "FleetSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {
// Writes one line to stdout and flushes at once, so a process reading the pipe sees each line as
// soon as it is printed.
void say(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Every fatal setup error ends the process with status 2 and a message on stderr prefixed with the
// program name.
[[noreturn]] void die(const QString &text)
{
    std::fprintf(stderr, "vantrel-sim: %s\n", text.toLocal8Bit().constData());
    std::exit(2);
}

bool hostPort(const QString &text, QString &host, quint16 &port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint number = text.mid(colon + 1).toUInt(&ok);
    host = text.left(colon);
    port = quint16(number);
    return ok && number < 65536 && AddressPlan::parse(host).has_value();
}

// "[mode@]host:port=ip,ip,!error text"; "\," is a comma inside an item;
// mode is answer (default), split, silent or refuse.
RelayAgentConfig parseRelay(const QString &entry)
{
    RelayAgentConfig config;
    QString rest = entry;
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    const qsizetype equals = rest.indexOf(QLatin1Char('='));
    if (at >= 0 && (equals < 0 || at < equals)) {
        const QString mode = rest.left(at);
        rest = rest.mid(at + 1);
        // answer keeps the defaults, and any mode outside the four exits the process.
        if (mode == QLatin1String("split"))
            config.splitFrames = true;
        else if (mode == QLatin1String("silent"))
            config.behaviour = RelayAgentConfig::Silent;
        else if (mode == QLatin1String("refuse"))
            config.behaviour = RelayAgentConfig::Refuse;
        else if (mode != QLatin1String("answer"))
            die(QStringLiteral("relay mode %1 is none of answer, split, silent, refuse").arg(mode));
    }
    // Searched again in the remainder, because removing the mode prefix shifted the positions.
    const qsizetype eq = rest.indexOf(QLatin1Char('='));
    QString host;
    quint16 port = 0;
    if (!hostPort(eq < 0 ? rest : rest.left(eq), host, port))
        die(QStringLiteral("relay %1 needs host:port=...").arg(entry));
    config.address = QHostAddress(host);
    config.port = port;
    // Without '=', the relay has no reports.
    if (eq < 0)
        return config;
    QString item;
    const QString list = rest.mid(eq + 1);
    // Empty items, as from "a,,b" or a trailing comma, add nothing. An item that is only "!" still
    // adds an error report with empty text, because the '!' test comes first.
    const auto flush = [&] {
        if (item.startsWith(QLatin1Char('!')))
            config.reports << RelayReport{RelayReport::Error, item.mid(1)};
        else if (!item.isEmpty())
            config.reports << RelayReport{RelayReport::Printer, item};
        item.clear();
    };
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A backslash followed by a comma becomes a literal comma; any other backslash is kept as
        // it is.
        if (list.at(i) == QLatin1Char('\\') && i + 1 < list.size() && list.at(i + 1) == QLatin1Char(',')) {
            item += QLatin1Char(',');
            ++i;
        } else if (list.at(i) == QLatin1Char(',')) {
            flush();
        } else {
            item += list.at(i);
        }
    }
    // The last item has no comma after it, so it is flushed here.
    flush();
    return config;
}

// Accepts 0 to 65535; text, a negative number or a larger value exits the process.
quint16 portValue(const QCommandLineParser &parser, const QString &name)
{
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    if (!ok || value > 65535)
        die(QStringLiteral("--%1 needs a port number").arg(name));
    return quint16(value);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated thermal label printers on loopback."));
    parser.addHelpOption();
    const QList<QCommandLineOption> options = {
        {QStringLiteral("count"), QStringLiteral("Printers (1 to 20000)."), QStringLiteral("N"), QStringLiteral("25")},
        {QStringLiteral("first-address"), QStringLiteral("Address of the first printer."), QStringLiteral("A"),
         QStringLiteral("127.0.1.1")},
        {QStringLiteral("port"), QStringLiteral("SNMP port of every printer (0 picks one)."), QStringLiteral("P"),
         QStringLiteral("0")},
        {QStringLiteral("locate-address"), QStringLiteral("Locate endpoint, address or address:port."),
         QStringLiteral("A"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("trap-target"), QStringLiteral("Default trap destination host:port."), QStringLiteral("HP")},
        {QStringLiteral("control-port"), QStringLiteral("Control port (0 picks one)."), QStringLiteral("P"),
         QStringLiteral("0")},
        {QStringLiteral("catalogue"), QStringLiteral("Seed SQL holding the tblOID rows."), QStringLiteral("PATH")},
        {QStringLiteral("relay"), QStringLiteral("Relay agent [mode@]host:port=ip,ip,!error (repeatable)."),
         QStringLiteral("ENTRY")},
        {QStringLiteral("remote"), QStringLiteral("The last N printers ignore the locate endpoint."),
         QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("raw-port"), QStringLiteral("Raw print port (0 picks one)."), QStringLiteral("P"),
         QStringLiteral("0")},
        {QStringLiteral("lpd-port"), QStringLiteral("LPD port (0 picks one)."), QStringLiteral("P"),
         QStringLiteral("0")},
        {QStringLiteral("telnet-port"), QStringLiteral("Telnet port (0 picks one)."), QStringLiteral("P"),
         QStringLiteral("0")},
        {QStringLiteral("tcp-sinks"), QStringLiteral("Printers with raw, LPD and telnet services from the start."),
         QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("status"), QStringLiteral("Initial status octets ip=hex (repeatable)."),
         QStringLiteral("ENTRY")},
        {QStringLiteral("read-community"), QStringLiteral("Read community of every printer."), QStringLiteral("C"),
         QStringLiteral("public")},
        {QStringLiteral("write-community"), QStringLiteral("Write community of every printer."), QStringLiteral("C"),
         QStringLiteral("private")},
        {QStringLiteral("trap-community"), QStringLiteral("Trap community of every printer."), QStringLiteral("C"),
         QStringLiteral("public")},
        {QStringLiteral("record-limit"), QStringLiteral("Requests kept per printer."), QStringLiteral("N"),
         QStringLiteral("500")},
        {QStringLiteral("locate-burst"), QStringLiteral("Locate answers per burst."), QStringLiteral("N"),
         QStringLiteral("200")},
        {QStringLiteral("locate-interval"), QStringLiteral("Milliseconds between locate bursts."), QStringLiteral("MS"),
         QStringLiteral("10")},
        {QStringLiteral("shared-socket"), QStringLiteral("Serve every printer from one loopback-only socket.")},
    };
    parser.addOptions(options);
    parser.process(app);

    FleetSimulator::Options o;
    bool ok = false;
    // Only a parse failure is caught here.
    o.count = parser.value(QStringLiteral("count")).toInt(&ok);
    if (!ok)
        die(QStringLiteral("--count needs a number"));
    o.firstAddress = parser.value(QStringLiteral("first-address"));
    o.port = portValue(parser, QStringLiteral("port"));
    const QString locate = parser.value(QStringLiteral("locate-address"));
    // Without a colon, the text is the address alone and locatePort keeps its Options default.
    if (locate.contains(QLatin1Char(':'))) {
        if (!hostPort(locate, o.locateAddress, o.locatePort))
            die(QStringLiteral("--locate-address needs address or address:port"));
    } else {
        o.locateAddress = locate;
    }
    // The trap target is optional and parsed only when given.
    if (parser.isSet(QStringLiteral("trap-target"))
        && !hostPort(parser.value(QStringLiteral("trap-target")), o.trapHost, o.trapPort))
        die(QStringLiteral("--trap-target needs host:port"));
    o.cataloguePath = parser.value(QStringLiteral("catalogue"));
    // QString::toInt yields 0 for text that is not a number, so a bad --remote or --tcp-sinks
    // value acts as 0.
    o.remoteCount = parser.value(QStringLiteral("remote")).toInt();
    const int sinks = parser.value(QStringLiteral("tcp-sinks")).toInt();
    // TCP services start when any printer should have them from the start, or when any TCP port
    // option is given, even with the value 0. The three ports are always read and default to 0.
    o.tcpServices = sinks > 0 || parser.isSet(QStringLiteral("raw-port")) || parser.isSet(QStringLiteral("lpd-port"))
                    || parser.isSet(QStringLiteral("telnet-port"));
    o.tcpServiceCount = sinks;
    o.rawPort = portValue(parser, QStringLiteral("raw-port"));
    o.lpdPort = portValue(parser, QStringLiteral("lpd-port"));
    o.telnetPort = portValue(parser, QStringLiteral("telnet-port"));
    o.readCommunity = parser.value(QStringLiteral("read-community")).toLatin1();
    o.writeCommunity = parser.value(QStringLiteral("write-community")).toLatin1();
    o.trapCommunity = parser.value(QStringLiteral("trap-community")).toLatin1();
    o.recordLimit = parser.value(QStringLiteral("record-limit")).toInt();
    o.sharedSocket = parser.isSet(QStringLiteral("shared-socket"));
    // Clamped so that a burst answers at least one locate request and the interval is never
    // negative.
    o.locateBurst = qMax(1, parser.value(QStringLiteral("locate-burst")).toInt());
    o.locateBurstIntervalMs = qMax(0, parser.value(QStringLiteral("locate-interval")).toInt());

    FleetSimulator fleet(o);
    QString error;
    // Status and relay options are applied only after the fleet has started, and any bad entry
    // exits the process.
    if (!fleet.start(&error))
        die(error);
    for (const QString &warning : fleet.warnings())
        std::fprintf(stderr, "vantrel-sim: %s\n", warning.toLocal8Bit().constData());

    for (const QString &entry : parser.values(QStringLiteral("status"))) {
        // An entry without '=' is rejected, as are an unknown printer and hex that yields no
        // bytes; fromHex turns "0a1b" into the two bytes 0x0a and 0x1b.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        SimulatedPrinter *printer = fleet.printer(entry.left(eq));
        const QByteArray octets = QByteArray::fromHex(entry.mid(eq + 1).toLatin1());
        if (eq < 0 || !printer || octets.isEmpty())
            die(QStringLiteral("--status %1 needs ip=hex of a printer").arg(entry));
        printer->setStatus(octets);
    }
    for (const QString &entry : parser.values(QStringLiteral("relay"))) {
        RelayAgentServer *relay = fleet.addRelayAgent(parseRelay(entry), &error);
        if (!relay)
            die(error);
        // Each relay prints its bound address and port before the ready line.
        say(QStringLiteral("relay=%1:%2").arg(relay->address().toString()).arg(relay->port()));
    }

    ControlServer control(&fleet);
    // Queued, so quit runs only after the control handler has returned to the event loop.
    QObject::connect(&control, &ControlServer::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The control port is read only here, so a bad value exits after the fleet and relays are
    // already up.
    if (!control.listen(portValue(parser, QStringLiteral("control-port")), &error))
        die(error);

    // The summary lines come before the ready line, which is printed last, once every socket is
    // bound, so a reader waiting for it already has all the other lines.
    say(QStringLiteral("printers=%1 first=%2 last=%3%4")
            .arg(fleet.count())
            .arg(fleet.address(0), fleet.address(fleet.count() - 1),
                 fleet.usesSharedSocket() ? QStringLiteral(" shared-socket") : QString()));
    say(QStringLiteral("snmp=%1").arg(fleet.port()));
    say(QStringLiteral("locate=%1:%2").arg(fleet.locateAddress()).arg(fleet.locatePort()));
    // The TCP port line appears only when TCP services were turned on.
    if (o.tcpServices)
        say(QStringLiteral("raw=%1 lpd=%2 telnet=%3")
                .arg(fleet.rawPort())
                .arg(fleet.lpdPort())
                .arg(fleet.telnetPort()));
    say(QStringLiteral("ready control=%1").arg(control.port()));
    return app.exec();
}
