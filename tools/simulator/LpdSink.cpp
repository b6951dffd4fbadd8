/*
 * Receives print jobs over TCP and keeps a record of them. Each accepted connection gets its own
 * Session parser, fed from readyRead. After each feed, the session's job is copied into the sink's
 * job list: appended the first time, then overwritten in the same slot. The disconnect handler
 * marks the job closed and emits jobFinished. clear() bumps a generation counter, so connections
 * opened before it stop writing into the list.
 */
#include "LpdSink.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {
constexpr char Ack = 0x00;
}

// Every byte goes both to the job's raw record and to the parse buffer. The loop consumes only
// whole units, so a line split across calls waits in m_buffer until its LF arrives. Once the state
// is Done, leftover bytes stay unparsed.
QByteArray LpdSink::Session::feed(const QByteArray &bytes)
{
    QByteArray replies;
    job.received += bytes;
    m_buffer += bytes;
    while (!m_buffer.isEmpty() && m_state != Done) {
        if (m_state == Body) {
            LpdFile &file = job.files.last();
            // Example: a file declares 10 bytes and already holds 4, and the buffer has 8. Then
            // missing is 6, so 6 bytes are taken and 2 are left. On the next pass missing is 0, so
            // the first remaining byte is taken as the terminator.
            const qint64 missing = file.declaredLength - file.content.size();
            if (missing > 0) {
                const QByteArray part = m_buffer.left(missing);
                file.content += part;
                m_buffer.remove(0, part.size());
                continue;
            }
            // The zero byte that ends the file.
            m_buffer.remove(0, 1);
            file.complete = true;
            replies += Ack;
            m_state = Subcommand;
            continue;
        }
        const qsizetype eol = m_buffer.indexOf('\n');
        if (eol < 0)
            break;
        const QByteArray line = m_buffer.left(eol);
        m_buffer.remove(0, eol + 1);
        // Empty lines are skipped in every line-reading state and never get a reply.
        if (line.isEmpty())
            continue;
        const char code = line.at(0);
        const QByteArray operand = line.mid(1);
        if (m_state == Command) {
            if (code == 0x02) {
                job.queue = operand;
                m_hasJob = true;
                replies += Ack;
                m_state = Subcommand;
            } else if (code == 0x03 || code == 0x04) {
                // For the queue-state requests, the first word of the operand (the queue name) is
                // echoed with ": no entries" and the connection is then closed.
                replies += operand.split(' ').value(0) + ": no entries\n";
                wantsClose = true;
                m_state = Done;
            } else {
                // Print-waiting-jobs and remove-jobs have nothing to do here.
                wantsClose = true;
                m_state = Done;
            }
            continue;
        }
        // Subcommands of a job.
        if (code == 0x01) {
            // Abort discards the files received so far but keeps the queue and the Subcommand
            // state, so later files can still be added to the same job.
            job.aborted = true;
            job.files.clear();
            replies += Ack;
            continue;
        }
        if (code == 0x02 || code == 0x03) {
            const qsizetype space = operand.indexOf(' ');
            bool ok = false;
            // The count runs up to the first space, or the whole operand when there is none. A
            // count that does not parse, or is negative, is answered with 0x01 and opens no file.
            const qint64 length = operand.left(space < 0 ? operand.size() : space).toLongLong(&ok);
            if (!ok || length < 0) {
                replies += char(0x01);
                continue;
            }
            LpdFile file;
            file.kind = code == 0x02 ? LpdFile::Control : LpdFile::Data;
            file.declaredLength = length;
            file.name = space < 0 ? QByteArray() : operand.mid(space + 1);
            job.files << file;
            replies += Ack;
            m_state = Body;
            continue;
        }
        // Any other subcommand code gets 0x01 and leaves the state unchanged.
        replies += char(0x01);
    }
    return replies;
}

LpdSink::LpdSink(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto session = std::make_shared<Session>();
            // The generation is captured here so that a clear() made while this connection is open
            // stops its updates.
            const int generation = m_generation;
            // The job's entry is kept current while it arrives.
            auto index = std::make_shared<qsizetype>(-1);
            const auto update = [this, session, index, generation](bool closed) {
                if (!session->hasJob() || generation != m_generation)
                    return;
                session->job.closed = closed;
                if (*index < 0) {
                    *index = m_jobs.size();
                    m_jobs << session->job;
                } else if (*index < m_jobs.size()) {
                    m_jobs[*index] = session->job;
                }
            };
            connect(socket, &QTcpSocket::readyRead, this, [socket, session, update] {
                const QByteArray replies = session->feed(socket->readAll());
                update(false);
                if (!replies.isEmpty())
                    socket->write(replies);
                if (session->wantsClose)
                    socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, session, update] {
                // Bytes still readable at disconnect are parsed so the final record holds them.
                // Their replies are dropped because the peer has gone.
                session->feed(socket->readAll());
                update(true);
                if (session->hasJob())
                    emit jobFinished(session->job);
                // deleteLater is used because this runs inside the socket's own signal.
                socket->deleteLater();
            });
        }
    });
}

bool LpdSink::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

void LpdSink::close()
{
    m_server->close();
}

quint16 LpdSink::port() const
{
    return m_server->serverPort();
}
