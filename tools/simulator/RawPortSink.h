#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// The printer's raw print port (9100): accepts connections and keeps every
// byte each connection sent.
class RawPortSink : public QObject
{
    Q_OBJECT

public:
    explicit RawPortSink(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error = nullptr);
    quint16 port() const;
    void close();

    // One entry per connection, in the order they were accepted.
    QList<QByteArray> connections() const;
    QByteArray allBytes() const;
    int closedCount() const { return m_closed; }
    void clear();

signals:
    void connectionClosed(const QByteArray &bytes);

private:
    QTcpServer *m_server;
    int m_generation = 0;
    QList<QByteArray> m_received;
    int m_closed = 0;
};
