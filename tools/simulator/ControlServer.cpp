/*
 * Serves a line-based text protocol on a localhost TCP port that inspects and steers a
 * FleetSimulator. Complete lines from each connection are queued, and pump hands them one at a
 * time to execute. execute answers at once, or for flood and coldstart when the fleet emits its
 * finished signal. Every answer is zero or more data lines followed by a closing "ok" or "error
 * <text>" line, and per-printer commands take the printer's address as their first argument.
 */
#include "ControlServer.h"

#include "AddressPlan.h"
#include "FleetSimulator.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {
// Maps a type letter to its numeric code (i gives 2, s gives 4, and both g and u give 66); other
// text is read as a decimal code, and -1 means neither worked, a value passed on to setValue
// unchanged.
int typeCode(const QString &text)
{
    static const QHash<QString, int> letters = {
        {QStringLiteral("i"), 2},  {QStringLiteral("s"), 4},  {QStringLiteral("a"), 64}, {QStringLiteral("o"), 6},
        {QStringLiteral("t"), 67}, {QStringLiteral("c"), 65}, {QStringLiteral("g"), 66}, {QStringLiteral("u"), 66},
    };
    if (letters.contains(text))
        return letters.value(text);
    bool ok = false;
    const int code = text.toInt(&ok);
    return ok ? code : -1;
}

bool parseHostPort(const QString &text, QString &host, quint16 &port)
{
    // The last colon separates the port, and colon <= 0 rejects both a missing colon and an empty
    // host such as ":161".
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint number = text.mid(colon + 1).toUInt(&ok);
    host = text.left(colon);
    port = quint16(number);
    return ok && number > 0 && number < 65536 && AddressPlan::parse(host);
}

QString onOff(bool value)
{
    return value ? QStringLiteral("on") : QStringLiteral("off");
}
} // namespace

ControlServer::ControlServer(FleetSimulator *fleet, QObject *parent)
    : QObject(parent)
    , m_fleet(fleet)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // The loop drains every pending connection, since one newConnection signal may stand for
        // several.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Dropping the socket's queue and busy flag keeps both maps free of destroyed
                // sockets; deleteLater lets handlers still running on this socket finish first.
                m_queued.remove(socket);
                m_busy.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

bool ControlServer::listen(quint16 port, QString *error)
{
    // Binds only to the IPv4 loopback address, so other hosts cannot reach the control port.
    if (m_server->listen(QHostAddress::LocalHost, port))
        return true;
    if (error)
        *error = QStringLiteral("control port %1: %2").arg(port).arg(m_server->errorString());
    return false;
}

quint16 ControlServer::port() const
{
    return m_server->serverPort();
}

// Keeps printable ASCII other than space and '%' and writes every other character as '%' plus two
// uppercase hex digits of its low byte, so a space becomes "%20" and '%' becomes "%25", and each
// escaped value stays a single space-free token.
QString ControlServer::escape(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u > 0x20 && u < 0x7f && u != '%')
            out += c;
        else
            out += QStringLiteral("%%1").arg(u & 0xff, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

void ControlServer::onReadyRead(QTcpSocket *socket)
{
    // Only complete lines are taken, so a partial line stays buffered until its newline arrives;
    // blank lines are dropped without an answer.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        if (!line.isEmpty())
            m_queued[socket] << line;
    }
    pump(socket);
}

void ControlServer::pump(QTcpSocket *socket)
{
    // One command at a time per connection, so answers keep their order.
    while (!m_busy.value(socket) && !m_queued.value(socket).isEmpty()) {
        // A command starts only while the connection is not busy; the flag is set before execute,
        // so a late reply from flood or coldstart holds back every queued line until it arrives.
        const QString line = m_queued[socket].takeFirst();
        m_busy[socket] = true;
        // The guard becomes null if the socket is destroyed before a late reply, which is then
        // dropped.
        QPointer<QTcpSocket> guard(socket);
        execute(line, [this, guard](const QString &answer) {
            if (!guard)
                return;
            guard->write(answer.toUtf8());
            guard->flush();
            // For a synchronous reply, clearing the flag lets the surrounding loop go straight on
            // to the next line; for a late one, the queued pump call restarts the queue from the
            // event loop rather than from inside the fleet's signal.
            m_busy[guard.data()] = false;
            QMetaObject::invokeMethod(
                this,
                [this, guard] {
                    if (guard)
                        pump(guard.data());
                },
                Qt::QueuedConnection);
        });
    }
}

void ControlServer::execute(const QString &line, const std::function<void(const QString &)> &reply)
{
    // Splitting skips empty parts, so runs of spaces act as one separator.
    const QStringList args = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList out;
    // ok and error capture out and reply by reference, so they can answer only before execute
    // returns; the asynchronous commands below build their own answer text instead.
    const auto ok = [&] {
        out << QStringLiteral("ok");
        reply(out.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    };
    const auto error = [&](const QString &text) {
        out << QStringLiteral("error ") + text;
        reply(out.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    };
    if (args.isEmpty())
        return error(QStringLiteral("empty command"));
    const QString command = args.at(0).toLower();
    const auto needs = [&](int n) { return args.size() >= n + 1; };
    int index = -1;
    SimulatedPrinter *printer = nullptr;
    static const QStringList perPrinter = {
        QStringLiteral("status"), QStringLiteral("get"),    QStringLiteral("set"),     QStringLiteral("trap"),
        QStringLiteral("silent"), QStringLiteral("refuse"), QStringLiteral("calfail"), QStringLiteral("remote"),
        QStringLiteral("slow"),   QStringLiteral("record"), QStringLiteral("saves"),   QStringLiteral("services"),
        QStringLiteral("raw"),    QStringLiteral("lpd"),    QStringLiteral("telnet")};
    // Per-printer commands resolve args[1] to index and printer once here, and an unknown address
    // ends with an error, so the branches below use both without further checks.
    if (perPrinter.contains(command)) {
        if (!needs(1))
            return error(QStringLiteral("%1 needs a printer address").arg(command));
        index = m_fleet->indexOf(args.at(1));
        printer = m_fleet->printer(index);
        if (!printer)
            return error(QStringLiteral("no printer at %1").arg(args.at(1)));
    }

    if (command == QLatin1String("count")) {
        out << QString::number(m_fleet->count());
        return ok();
    }
    if (command == QLatin1String("objects")) {
        out << QString::number(m_fleet->schema().size());
        return ok();
    }
    if (command == QLatin1String("ports")) {
        out << QStringLiteral("snmp=%1 locate=%2:%3 trap=%4:%5 raw=%6 lpd=%7 telnet=%8")
                   .arg(m_fleet->port())
                   .arg(m_fleet->locateAddress())
                   .arg(m_fleet->locatePort())
                   .arg(m_fleet->trapHost())
                   .arg(m_fleet->trapPort())
                   .arg(m_fleet->rawPort())
                   .arg(m_fleet->lpdPort())
                   .arg(m_fleet->telnetPort());
        return ok();
    }
    if (command == QLatin1String("address")) {
        // Takes a numeric index, not an address; non-numeric text reads as index 0 through toInt.
        const QString address = needs(1) ? m_fleet->address(args.at(1).toInt()) : QString();
        if (address.isEmpty())
            return error(QStringLiteral("no such printer"));
        out << address;
        return ok();
    }
    if (command == QLatin1String("status")) {
        // Accepted only when re-encoding the decoded bytes gives back the lowercased argument
        // exactly, which rejects odd lengths and non-hex characters; "0A1b" passes as two octets.
        const QByteArray octets = QByteArray::fromHex(args.value(2).toLatin1());
        if (!needs(2) || octets.isEmpty() || octets.toHex() != args.at(2).toLower().toLatin1())
            return error(QStringLiteral("status needs hexadecimal octets"));
        printer->setStatus(octets);
        return ok();
    }
    if (command == QLatin1String("get")) {
        if (!needs(2) || m_fleet->schema().find(args.at(2)) < 0)
            return error(QStringLiteral("no such object"));
        const int object = m_fleet->schema().find(args.at(2));
        QString value = m_fleet->valueText(index, args.at(2));
        // A value with any character outside printable ASCII is answered as "hex:" plus the hex of
        // its Latin-1 bytes, so the answer stays on one line after the object's schema type.
        const bool printable = std::all_of(value.cbegin(), value.cend(),
                                           [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
        if (!printable)
            value = QStringLiteral("hex:") + QString::fromLatin1(value.toLatin1().toHex());
        out << QStringLiteral("%1 %2").arg(m_fleet->schema().at(object).type).arg(value);
        return ok();
    }
    if (command == QLatin1String("set")) {
        if (!needs(3))
            return error(QStringLiteral("set needs <ip> <oid> <type> <value>"));
        // Everything after the type is rejoined with single spaces, so the value may contain
        // spaces but not runs of them, and with exactly three arguments it is empty.
        const QString value = args.mid(4).join(QLatin1Char(' '));
        if (!m_fleet->setValue(index, args.at(2), typeCode(args.at(3)), value))
            return error(QStringLiteral("refused"));
        return ok();
    }
    if (command == QLatin1String("trap")) {
        bool okSpecific = false;
        const int specific = args.value(2).toInt(&okSpecific);
        // generic defaults to 6 when absent and reads as 0 when not numeric, while specific must
        // be numeric.
        const int generic = needs(3) ? args.at(3).toInt() : 6;
        if (!okSpecific)
            return error(QStringLiteral("trap needs a specific type"));
        if (!m_fleet->sendTrap(index, specific, generic))
            return error(QStringLiteral("trap not sent (no target, traps off or not on loopback)"));
        return ok();
    }
    if (command == QLatin1String("traptarget")) {
        QString host;
        quint16 port = 0;
        // The dereference is reached only after parseHostPort succeeded, which already proved that
        // host parses.
        if (!needs(1) || !parseHostPort(args.at(1), host, port) || !AddressPlan::isLoopback(*AddressPlan::parse(host)))
            return error(QStringLiteral("traptarget needs a loopback host:port"));
        m_fleet->setTrapTarget(host, port);
        return ok();
    }
    if (command == QLatin1String("silent") || command == QLatin1String("refuse") || command == QLatin1String("calfail")
        || command == QLatin1String("remote")) {
        const QString state = args.value(2).toLower();
        if (state != QLatin1String("on") && state != QLatin1String("off"))
            return error(QStringLiteral("%1 needs on or off").arg(command));
        // "remote on" clears answersLocate, the reverse sense of the other three switches, which
        // each set their flag to on.
        const bool on = state == QLatin1String("on");
        if (command == QLatin1String("silent"))
            printer->silent = on;
        else if (command == QLatin1String("refuse"))
            printer->refuse = on;
        else if (command == QLatin1String("calfail"))
            printer->calibrationFails = on;
        else
            printer->answersLocate = !on;
        return ok();
    }
    if (command == QLatin1String("slow")) {
        bool okMs = false;
        const int ms = args.value(2).toInt(&okMs);
        // Negative or non-numeric delays are rejected; 0 is allowed.
        if (!okMs || ms < 0)
            return error(QStringLiteral("slow needs milliseconds"));
        printer->slowMs = ms;
        return ok();
    }
    if (command == QLatin1String("record")) {
        // Each recorded request becomes one line: receive time, PDU name, escaped community,
        // request id, sender, an optional "locate" marker and one oid=type:value token per
        // varbind.
        for (const RequestRecord &r : m_fleet->requests(index)) {
            QStringList parts;
            parts << QString::number(r.receivedAtMs) << RequestRecord::pduName(r.pdu)
                  << QStringLiteral("community=") + escape(r.community) << QStringLiteral("id=%1").arg(r.requestId)
                  << QStringLiteral("from=%1:%2").arg(r.peerAddress).arg(r.peerPort);
            if (r.viaLocate)
                parts << QStringLiteral("locate");
            for (const SnmpTextObject &vb : r.varBinds)
                parts << QStringLiteral("%1=%2:%3").arg(vb.oid).arg(vb.type).arg(escape(vb.value));
            out << parts.join(QLatin1Char(' '));
        }
        return ok();
    }
    if (command == QLatin1String("saves")) {
        // The two-argument arg call fills the silent and refuse placeholders at once.
        out << QStringLiteral("saves=%1 restarts=%2 calibrations=%3 unsaved=%4 silent=%5 refuse=%6 slow=%7")
                   .arg(printer->saveCount())
                   .arg(printer->restartCount())
                   .arg(printer->calibrateCount())
                   .arg(printer->unsavedChanges() ? 1 : 0)
                   .arg(onOff(printer->silent), onOff(printer->refuse))
                   .arg(printer->slowMs);
        return ok();
    }
    if (command == QLatin1String("services")) {
        QString text;
        // text only carries the failure message; on success nothing of it is answered.
        if (!m_fleet->startTcpServices(index, &text))
            return error(text);
        return ok();
    }
    if (command == QLatin1String("raw")) {
        // A null sink is answered as an error; otherwise each connection's received bytes become
        // one hex line.
        if (!m_fleet->rawSink(index))
            return error(QStringLiteral("no TCP services on this printer"));
        for (const QByteArray &bytes : m_fleet->rawSink(index)->connections())
            out << QString::fromLatin1(bytes.toHex());
        return ok();
    }
    if (command == QLatin1String("lpd")) {
        if (!m_fleet->lpdSink(index))
            return error(QStringLiteral("no TCP services on this printer"));
        // Each job gives one "job" line followed by one "file" line per file, with names escaped
        // and contents in hex.
        for (const LpdJob &job : m_fleet->lpdSink(index)->jobs()) {
            out << QStringLiteral("job queue=%1 aborted=%2 closed=%3")
                       .arg(escape(QString::fromLatin1(job.queue)))
                       .arg(job.aborted ? 1 : 0)
                       .arg(job.closed ? 1 : 0);
            for (const LpdFile &file : job.files)
                out << QStringLiteral("file kind=%1 name=%2 length=%3 complete=%4 hex=%5")
                           .arg(file.kind == LpdFile::Control ? QStringLiteral("control") : QStringLiteral("data"))
                           .arg(escape(QString::fromLatin1(file.name)))
                           .arg(file.declaredLength)
                           .arg(file.complete ? 1 : 0)
                           .arg(QString::fromLatin1(file.content.toHex()));
        }
        return ok();
    }
    if (command == QLatin1String("telnet")) {
        if (!m_fleet->telnet(index))
            return error(QStringLiteral("no TCP services on this printer"));
        out << QStringLiteral("ttype=") + escape(QString::fromLatin1(m_fleet->telnet(index)->terminalType()));
        for (const QByteArray &text : m_fleet->telnet(index)->lines())
            out << QStringLiteral("line=") + escape(QString::fromLatin1(text));
        return ok();
    }
    if (command == QLatin1String("relays")) {
        // One line per relay agent: its address and port, connection count and the escaped
        // communities it received, joined by commas.
        for (RelayAgentServer *relay : m_fleet->relayAgents()) {
            QStringList communities;
            for (const QByteArray &community : relay->requests())
                communities << escape(QString::fromLatin1(community));
            out << QStringLiteral("%1:%2 connections=%3 requests=%4")
                       .arg(relay->address().toString())
                       .arg(relay->port())
                       .arg(relay->connectionCount())
                       .arg(communities.join(QLatin1Char(',')));
        }
        return ok();
    }
    if (command == QLatin1String("clear")) {
        m_fleet->clearRecords();
        return ok();
    }
    if (command == QLatin1String("flood")) {
        QString host;
        quint16 port = 0;
        bool okSeconds = false;
        const double seconds = args.value(2).toDouble(&okSeconds);
        const double rate = args.value(3).toDouble();
        if (!needs(2) || !parseHostPort(args.at(1), host, port) || !okSeconds)
            return error(QStringLiteral("flood needs <host:port> <seconds> [rate]"));
        // The connection lives in a shared pointer so the lambda holding a copy can disconnect
        // itself on the first floodFinished and answer only once; reply is captured by value
        // because execute returns long before the signal.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_fleet, &FleetSimulator::floodFinished, this, [reply, connection](quint64 sent) {
            QObject::disconnect(*connection);
            reply(QStringLiteral("%1\nok\n").arg(sent));
        });
        // When the flood does not start, the pending connection is removed before answering, so no
        // later floodFinished replies to this command.
        if (!m_fleet->startFlood(host, port, seconds, rate)) {
            disconnect(*connection);
            return error(QStringLiteral("flood refused (target not on loopback, or a flood runs)"));
        }
        // Returning without a reply leaves the connection busy until floodFinished delivers the
        // sent count followed by "ok".
        return;
    }
    if (command == QLatin1String("coldstart")) {
        QString host;
        quint16 port = 0;
        bool okSpread = false;
        const int spreadMs = args.value(2).toInt(&okSpread);
        if (!needs(2) || !parseHostPort(args.at(1), host, port) || !okSpread)
            return error(QStringLiteral("coldstart needs <host:port> <ms> [name-prefix]"));
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_fleet, &FleetSimulator::stormFinished, this, [reply, connection](quint64 sent) {
            QObject::disconnect(*connection);
            reply(QStringLiteral("%1\nok\n").arg(sent));
        });
        // Mirrors flood with stormFinished; args[3] is the optional name prefix and is empty when
        // absent.
        if (!m_fleet->startColdStartStorm(host, port, spreadMs, args.value(3))) {
            disconnect(*connection);
            return error(QStringLiteral("coldstart refused (target not on loopback, or a storm runs)"));
        }
        return;
    }
    if (command == QLatin1String("quit")) {
        // The answer is written before quitRequested is emitted, so the client gets its reply
        // before any shutdown handling runs.
        ok();
        emit quitRequested();
        return;
    }
    return error(QStringLiteral("unknown command %1").arg(command));
}
