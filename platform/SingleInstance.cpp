#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray RaiseAnswer = QByteArrayLiteral("ok\n");
constexpr int HandOverTimeoutMs = 3000;
// A peer that sends more than this is not a console asking to raise.
constexpr qint64 MaxRequestBytes = 64;

QString runtimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

} // namespace

QString SingleInstance::defaultName()
{
    return QStringLiteral("TarvethVantrel-%1").arg(::getuid());
}

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::serverPath() const
{
    return runtimeFolder() + QLatin1Char('/') + m_name;
}

SingleInstance::Result SingleInstance::claim()
{
    // Two starts at the same moment must not both remove and re-create the socket.
    QLockFile lock(serverPath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(HandOverTimeoutMs)) {
        m_errorString = QStringLiteral("Cannot lock %1").arg(lock.fileName());
        return Result::Failed;
    }

    if (askRunningInstance())
        return Result::HandedOver;

    // Nobody answered: a socket file left by a console that died is stale.
    QLocalServer::removeServer(serverPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverPath())) {
        m_errorString = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return Result::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Result::First;
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(HandOverTimeoutMs))
        return false;
    socket.write(RaiseRequest);
    if (!socket.waitForBytesWritten(HandOverTimeoutMs))
        return false;
    // Wait for the answer so that the request is not lost when this process ends.
    while (socket.bytesAvailable() < RaiseAnswer.size()) {
        if (!socket.waitForReadyRead(HandOverTimeoutMs))
            break;
    }
    socket.disconnectFromServer();
    // Someone listened there, so a console runs even when it was too busy to answer.
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        auto serve = [this, peer]() {
            if (peer->bytesAvailable() > MaxRequestBytes) {
                peer->abort();
                return;
            }
            if (!peer->canReadLine())
                return;
            const QByteArray line = peer->readLine(MaxRequestBytes);
            if (line == RaiseRequest) {
                peer->write(RaiseAnswer);
                peer->flush();
                emit raiseRequested();
            }
            peer->disconnectFromServer();
        };
        connect(peer, &QLocalSocket::readyRead, this, serve);
        if (peer->bytesAvailable() > 0)
            serve();
    }
}
