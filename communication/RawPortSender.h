#pragma once

#include "TcpStream.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

// Sends a block of bytes to a printer's raw port on a connection of its own
// and reports whether the printer took all of it. Handing the bytes to the
// local socket says nothing of the kind: the sender closes its side once
// every byte is written and counts the send as done only when the printer
// has acknowledged every byte and closed its side in order. A reset before
// that (a printer that stopped reading and dropped the rest) is a failure.
// Nothing blocks: the outcome arrives as finished().
class RawPortSender : public QObject
{
    Q_OBJECT
public:
    // How long the printer may take to close its side after ours; a printer
    // that acknowledged every byte by then has taken the data all the same.
    static constexpr int CloseTimeoutMs = 10000;

    explicit RawPortSender(QObject *parent = nullptr);

    // Starts a send to a literal IPv4 or IPv6 address; ignored while a send runs.
    void send(const QString &host, quint16 port, const QByteArray &bytes);
    // Drops the connection at once, without any event.
    void abort();
    bool isBusy() const { return m_busy; }

signals:
    // The connection is open; the bytes go out now.
    void connected();
    // The send is over: sent, or why it failed, in the system's words
    // ("Connection reset by peer").
    void finished(bool sent, const QString &errorText);

private:
    void onConnected();
    void check();
    void onCloseTimeout();
    void end(bool sent, const QString &errorText);

    TcpStream m_stream;
    QByteArray m_bytes;
    bool m_busy = false;
    bool m_peerClosed = false;
    QTimer m_closeTimer;
    QTimer m_checkTimer;
};
