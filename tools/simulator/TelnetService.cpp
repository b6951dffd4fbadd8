/*
 * Serves a telnet-style line prompt over TCP, with one Session per accepted socket. The
 * newConnection handler creates each Session, and the readyRead lambda that captures it keeps it
 * alive. Session::feed runs a byte-by-byte state machine that strips telnet commands, answers
 * option requests, collects finished lines and builds the reply. The handler then moves those
 * lines into the service's shared record and emits lineReceived for each one. Until clear() runs,
 * the service keeps the last terminal type any session reported and a count of accepted
 * connections.
 */
#include "TelnetService.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {
constexpr char Iac = char(255);
constexpr char Dont = char(254);
constexpr char Do = char(253);
constexpr char Wont = char(252);
constexpr char Will = char(251);
constexpr char Sb = char(250);
constexpr char Se = char(240);
constexpr char TerminalType = char(24);
constexpr char TtypeIs = 0;
constexpr char TtypeSend = 1;
} // namespace

// Parsing state persists across calls, so a command or line split over several reads completes on
// a later feed. For example, with no lines left untaken, the input ab CR LF cd LF yields the lines
// ab and cd and the reply "OK" CR LF "> " twice.
QByteArray TelnetService::Session::feed(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        switch (m_state) {
        case InData:
            if (c == Iac) {
                m_state = AfterIac;
            } else if (c == '\r' || c == '\n') {
                // CR LF, CR NUL, lone CR and lone LF all end one line.
                if (!(c == '\n' && m_lastCr)) {
                    m_lines << m_line;
                    m_line.clear();
                }
                m_lastCr = c == '\r';
                continue;
            } else if (c == '\0' && m_lastCr) {
                // CR NUL
            } else {
                m_line += c;
            }
            // Any byte other than CR, including IAC and the NUL of CR NUL, clears the CR flag, so
            // a later LF counts as a new line end.
            m_lastCr = false;
            break;
        case AfterIac:
            // IAC IAC is an escaped data byte 255 and goes into the line.
            if (c == Iac) {
                m_line += c;
                m_state = InData;
            } else if (c == Do || c == Dont || c == Will || c == Wont) {
                m_verb = c;
                m_state = InOption;
            } else if (c == Sb) {
                m_sub.clear();
                m_state = InSub;
            } else {
                // Any other command byte after IAC is dropped along with the IAC.
                m_state = InData;
            }
            break;
        case InOption:
            // A client's WILL TERMINAL-TYPE is answered with IAC SB TERMINAL-TYPE SEND IAC SE,
            // asking it to name its terminal. Any other WILL is refused with DONT, and any DO with
            // WONT. DONT and WONT get no reply.
            if (m_verb == Will && c == TerminalType) {
                out += QByteArray() + Iac + Sb + TerminalType + TtypeSend + Iac + Se;
            } else if (m_verb == Will) {
                out += QByteArray() + Iac + Dont + c;
            } else if (m_verb == Do) {
                out += QByteArray() + Iac + Wont + c;
            }
            m_state = InData;
            break;
        case InSub:
            if (c == Iac)
                m_state = InSubAfterIac;
            else
                m_sub += c;
            break;
        case InSubAfterIac:
            // Only IAC SE ends a subnegotiation; IAC followed by any other byte, such as a second
            // IAC, keeps that byte. A TERMINAL-TYPE IS block (bytes 24 and 0, then the name) sets
            // terminalType, and other blocks are ignored.
            if (c == Se) {
                if (m_sub.size() >= 2 && m_sub.at(0) == TerminalType && m_sub.at(1) == TtypeIs)
                    terminalType = m_sub.mid(2);
                m_state = InData;
            } else {
                m_sub += c;
                m_state = InSub;
            }
            break;
        }
    }
    // m_lines holds every line since the last takeLines, so each call answers all of them. The
    // socket handler takes them right after each feed, so each line is answered once. The first
    // quit, exit or logout, in any letter case and with surrounding blanks, stops the answers and
    // sets wantsClose.
    for (const QByteArray &line : std::as_const(m_lines)) {
        const QByteArray command = line.trimmed().toLower();
        if (command == "quit" || command == "exit" || command == "logout") {
            out += "Bye\r\n";
            wantsClose = true;
            break;
        }
        out += "OK\r\n> ";
    }
    return out;
}

// Swaps the pending lines out, leaving the session's list empty.
QList<QByteArray> TelnetService::Session::takeLines()
{
    QList<QByteArray> lines;
    lines.swap(m_lines);
    return lines;
}

TelnetService::TelnetService(const QString &banner, QObject *parent)
    : QObject(parent)
    , m_banner(banner)
    , m_server(new QTcpServer(this))
{
    // Each signal drains every pending connection. Each socket is greeted with IAC DO
    // TERMINAL-TYPE before the banner and prompt.
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_sessions;
            auto session = std::make_shared<Session>();
            socket->write(QByteArray() + Iac + Do + TerminalType);
            socket->write(m_banner.toLatin1() + "\r\n> ");
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, session] {
                const QByteArray reply = session->feed(socket->readAll());
                // An empty type leaves in place the last one reported by any session.
                if (!session->terminalType.isEmpty())
                    m_terminalType = session->terminalType;
                for (const QByteArray &line : session->takeLines()) {
                    m_lines << line;
                    emit lineReceived(line);
                }
                if (!reply.isEmpty())
                    socket->write(reply);
                // The Bye reply has already been queued for writing before the disconnect starts.
                if (session->wantsClose)
                    socket->disconnectFromHost();
            });
            // Deleting the socket on disconnect also drops the readyRead lambda and, with it, that
            // socket's session.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool TelnetService::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    // error is written only when the caller passed one.
    if (error)
        *error = m_server->errorString();
    return false;
}

void TelnetService::close()
{
    m_server->close();
}

quint16 TelnetService::port() const
{
    return m_server->serverPort();
}

// Resets only the records; the listener and any open sessions stay.
void TelnetService::clear()
{
    m_lines.clear();
    m_terminalType.clear();
    m_sessions = 0;
}
