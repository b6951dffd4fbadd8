/*
 * Wraps a QTcpSocket so that the outcome of connecting comes as connected() with a status code,
 * and received bytes reach dataIn() cut into lines by a LineSplitter. connectTo() checks its
 * arguments before anything starts and throws StartError; after that, every outcome is a signal.
 * m_connecting and m_connected track the two phases: onConnected(), the connect timer, socket
 * errors and the two close calls move them, and onError() reads them to choose between failing the
 * attempt and ending an open connection.
 */
#include "TcpLineClient.h"

#include "ipwfix.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

namespace {
// Codes of the TCP client's own table.
constexpr int AlreadyConnectedCode = 104;
constexpr int InvalidHostCode = 102;
constexpr int ZeroPortCode = 116;
// Winsock codes for what cannot be resolved or bound.
constexpr int HostNotFoundCode = 11001;
constexpr int InvalidArgumentCode = 10022;
// A failure without a Winsock counterpart still must not read as success.
constexpr int UnknownFailureCode = 10053;

// Enough for many lines per read, small enough that a flooding peer costs
// little: the socket stops reading until we have taken what it holds.
constexpr qint64 ReadBufferSize = 64 * 1024;

// Every description thrown or emitted is looked up here, in the TCP client's table, for own codes
// and Winsock codes alike.
QString tcpErrorText(int code)
{
    return ComponentErrorText(code, ComponentKind::TcpClient);
}
}

TcpLineClient::StartError::StartError(int code, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_code(code)
    , m_text(text)
{
}

TcpLineClient::TcpLineClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_splitter(m_endByte, MaxLineLength)
{
    // With the buffer full, the socket stops reading from the network until onReadyRead() drains
    // it.
    m_socket->setReadBufferSize(ReadBufferSize);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &TcpLineClient::onConnectTimeout);
    connect(m_socket, &QTcpSocket::connected, this, &TcpLineClient::onConnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpLineClient::onError);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpLineClient::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpLineClient::onDisconnected);
}

TcpLineClient::~TcpLineClient()
{
    // No event may reach a half-destroyed owner.
    m_socket->disconnect(this);
    m_socket->abort();
}

void TcpLineClient::setEndOfLine(char endByte)
{
    m_endByte = endByte;
    // A new splitter takes the new end byte; any partial line held by the old one is dropped.
    m_splitter = LineSplitter(m_endByte, MaxLineLength);
}

void TcpLineClient::connectTo(const QString &host, int port)
{
    if (m_connecting || m_connected)
        throw StartError(AlreadyConnectedCode, tcpErrorText(AlreadyConnectedCode));

    QHostAddress address;
    // No name lookup is made: a host name fails setAddress() and is reported as host not found.
    if (!address.setAddress(host))
        throw StartError(HostNotFoundCode, tcpErrorText(HostNotFoundCode));
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        throw StartError(InvalidHostCode, tcpErrorText(InvalidHostCode));
    if (port == 0)
        throw StartError(ZeroPortCode, tcpErrorText(ZeroPortCode));
    // Checked before the quint16 cast in connectTo(), where 65536 would otherwise wrap to port 0.
    if (port < 0 || port > 65535)
        throw StartError(InvalidArgumentCode, tcpErrorText(InvalidArgumentCode));

    m_remoteHost = host;
    m_remotePort = port;
    // Reset so that a leftover piece of the previous connection cannot prefix the first line of
    // this one.
    m_bytesReceived = 0;
    m_splitter.reset();
    m_connecting = true;
    // With a timeout of 0, the timer stays stopped and the system's own connect timeout applies.
    if (m_connectTimeout > 0)
        m_connectTimer.start(m_connectTimeout);
    m_socket->connectToHost(address, quint16(port));
}

bool TcpLineClient::isConnecting() const
{
    return m_connecting;
}

bool TcpLineClient::isConnected() const
{
    return m_connected;
}

void TcpLineClient::send(const QByteArray &data)
{
    // Bytes sent while still connecting, or after a close, are dropped without notice.
    if (m_connected)
        m_socket->write(data);
}

void TcpLineClient::disconnectFromHost()
{
    m_connectTimer.stop();
    m_connecting = false;
    m_connected = false;
    m_socket->disconnectFromHost();
}

void TcpLineClient::abort()
{
    m_connectTimer.stop();
    m_connecting = false;
    m_connected = false;
    m_socket->abort();
}

void TcpLineClient::onConnected()
{
    m_connectTimer.stop();
    m_connecting = false;
    m_connected = true;
    emit connected(0, QString());
}

void TcpLineClient::onError(QAbstractSocket::SocketError error)
{
    // A mapped code of 0 would read as success to a listener, so it is replaced.
    int code = winsockCodeFor(error);
    if (code == 0)
        code = UnknownFailureCode;
    if (m_connecting) {
        failConnect(code);
    } else if (m_connected && error != QAbstractSocket::RemoteHostClosedError) {
        m_connected = false;
        emit disconnected(code, tcpErrorText(code));
    }
}

void TcpLineClient::onReadyRead()
{
    // A dataIn() slot may delete this client or close its socket, so both are checked after each
    // emit.
    QPointer<TcpLineClient> self(this);
    while (self && m_socket->bytesAvailable() > 0) {
        const QByteArray data = m_socket->read(ReadBufferSize);
        m_bytesReceived += data.size();
        const QList<LineSplitter::Piece> pieces = m_splitter.feed(data);
        for (const LineSplitter::Piece &piece : pieces) {
            emit dataIn(piece.text, piece.endOfLine);
            if (!self || !m_socket->isOpen())
                return;
        }
    }
}

void TcpLineClient::onDisconnected()
{
    // abort(), disconnectFromHost() and onError() clear m_connected first, so a close that they
    // have already handled or reported emits nothing here.
    if (!m_connected)
        return;
    m_connected = false;
    emit disconnected(0, QString());
}

void TcpLineClient::onConnectTimeout()
{
    if (m_connecting)
        failConnect(TimedOutCode);
}

void TcpLineClient::failConnect(int code)
{
    m_connectTimer.stop();
    m_connecting = false;
    // Aborted before the emit so that a slot may call connectTo() again at once; any close this
    // causes is ignored because m_connected is false.
    m_socket->abort();
    emit connected(code, tcpErrorText(code));
}
