#include "RawPortSender.h"

#include <cerrno>
#include <cstring>

namespace {
// How often a closed peer's acknowledgements are looked at again.
constexpr int CheckIntervalMs = 20;
}

RawPortSender::RawPortSender(QObject *parent)
    : QObject(parent)
{
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &RawPortSender::onCloseTimeout);
    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(CheckIntervalMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &RawPortSender::check);
    connect(&m_stream, &TcpStream::connected, this, &RawPortSender::onConnected);
    connect(&m_stream, &TcpStream::peerClosed, this, [this] {
        m_peerClosed = true;
        check();
    });
    connect(&m_stream, &TcpStream::failed, this, [this](const QString &text) { end(false, text); });
}

void RawPortSender::send(const QString &host, quint16 port, const QByteArray &bytes)
{
    if (m_busy)
        return;
    m_busy = true;
    m_peerClosed = false;
    m_bytes = bytes;
    m_stream.connectTo(host, port);
}

void RawPortSender::abort()
{
    m_closeTimer.stop();
    m_checkTimer.stop();
    m_stream.abort();
    m_busy = false;
}

void RawPortSender::onConnected()
{
    emit connected();
    if (!m_busy)
        return; // aborted by whoever heard of the connection
    m_stream.write(m_bytes);
    m_bytes.clear();
    m_stream.finish();
    m_closeTimer.start(CloseTimeoutMs);
}

void RawPortSender::check()
{
    // Only once our side is closed, after the last byte, and the printer's too.
    if (!m_busy || !m_peerClosed || !m_stream.isFinished())
        return;
    if (m_stream.allTaken())
        end(true, QString());
    else if (!m_stream.isIdle())
        m_checkTimer.start();
}

void RawPortSender::onCloseTimeout()
{
    // Still writing: a slow printer is not a silent one.
    if (!m_stream.isFinished() && !m_stream.isIdle()) {
        m_closeTimer.start();
        return;
    }
    if (m_stream.allTaken())
        end(true, QString());
    else if (!m_stream.isIdle())
        end(false, QString::fromLocal8Bit(std::strerror(ETIMEDOUT)));
}

void RawPortSender::end(bool sent, const QString &errorText)
{
    if (!m_busy)
        return;
    abort();
    emit finished(sent, errorText);
}
