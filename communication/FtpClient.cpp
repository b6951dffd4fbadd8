#include "FtpClient.h"

#include "SmtpClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Longest a worker takes to notice an abort between curl's own waits.
constexpr int PollMs = 50;
// How often the worker looks whether the last of the file has reached the
// server's side, to send the end of the data then.
constexpr int DrainPollMs = 1;
// How long an ABOR sent during a transfer may take to be answered before the
// data connection is reset under it.
constexpr int AbortGraceMs = 250;
// Longest the worker waits for the reply to QUIT: a printer that never
// answers must not hold the worker.
constexpr int ReplyTimeoutMs = 3000;

const QString PartialFileText = QStringLiteral("Canceled: a partial file may remain");

// Where a session stands, settled once by whoever comes first: the worker
// when the server confirms the stored file, or abort().
enum SessionState : int { Running = 0, StoredState = 1, AbortedState = 2 };

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// The reply code of a server line, 0 when it has none.
int replyCode(const QByteArray &line)
{
    if (line.size() < 3)
        return 0;
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    return ok ? code : 0;
}

} // namespace

struct FtpClient::Job {
    QByteArray url;
    QByteArray user;
    QByteArray password;
    QByteArray localFile;
    QByteArray remoteFile; // as the server names it in the directory
    int drainTimeoutMs = 0;
};

// What a worker shares with its client. Either may go first: the client
// lets go of it on destruction, the worker when its session is over.
struct FtpClient::Shared {
    std::mutex mutex;
    FtpClient *client = nullptr; // null once the client is gone
    quint64 generation = 0;
    std::atomic_bool abort{false};
    std::atomic_int state{Running};
    CURLM *multi = nullptr;

    // Runs work(client) on the client's thread, unless the client is gone or
    // has moved on from this session by then.
    template <typename Work> void post(Work work)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!client)
            return;
        QMetaObject::invokeMethod(
            client,
            [c = client, g = generation, work]() mutable {
                if (c->m_generation == g && c->m_busy)
                    work(c);
            },
            Qt::QueuedConnection);
    }
};

// What the curl callbacks of one session share; they run on the worker.
struct FtpClient::Session {
    Shared *shared = nullptr;
    std::FILE *file = nullptr;
    bool loggedOn = false;
    bool greeted = false; // the server has said anything on the control connection
    bool storSent = false;
    curl_off_t written = 0; // bytes curl handed to the data connection
    // curl has read the whole file and is held at its end until the server
    // speaks on the control connection.
    bool atEnd = false;
    bool released = false;
    bool endSent = false; // the data connection is shut for writing
    qint64 reported = -1; // bytes last told as transfer()
    QByteArray lastReply;
    // The control connection: the first socket curl opens; -1 once curl closed it.
    curl_socket_t control = CURL_SOCKET_BAD;
    bool controlSeen = false;
    bool controlKept = false; // curl let go of it after an abort; ours to close
    QByteArray pending; // what came on the control connection past the last reply read
    // The data connection, from curl's opening it to its closing.
    curl_socket_t dataSocket = CURL_SOCKET_BAD;
    // curl let go of it after an abort: ours to reset.
    bool dataKept = false;
    // Reset while curl still held it: curl's number now names a placeholder.
    bool dataSwapped = false;

    void trail(TrailDirection direction, const QByteArray &line)
    {
        const QString message = QString::fromLatin1(line);
        shared->post([direction, message](FtpClient *c) { emit c->piTrail(direction, message); });
    }

    // An abort is not curl's to carry out while data flows (it would just
    // close the data connection, which the server takes for a complete
    // file): the worker stops driving curl and ends the session itself.
    static size_t readChunk(char *buffer, size_t size, size_t count, void *userData)
    {
        auto *session = static_cast<Session *>(userData);
        const size_t got = std::fread(buffer, 1, size * count, session->file);
        if (got == 0 && std::ferror(session->file))
            return CURL_READFUNC_ABORT;
        if (got == 0 && !session->released) {
            // Past the end curl would close the data connection, with the
            // data still queued in our socket for seconds, and then wait for
            // the server's verdict inside one call, up to a minute, where no
            // abort reaches it. So curl is held here until the server
            // answers, and report() sends the end of the data once all of it
            // has reached the server's side.
            session->atEnd = true;
            return CURL_READFUNC_PAUSE;
        }
        return got;
    }

    static int progress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto *session = static_cast<Session *>(userData);
        // Should curl wait where the worker cannot see an abort, this cuts it short.
        if (session->shared->abort.load())
            return 1;
        session->written = ulnow;
        session->report();
        return 0;
    }

    // Whether curl, held at the end of the file, may go on to read the
    // server's verdict: the server has said something, or hung up.
    bool serverSpoke() const
    {
        if (!atEnd || released)
            return false;
        pollfd p{control, POLLIN, 0};
        return control == CURL_SOCKET_BAD || ::poll(&p, 1, 0) != 0;
    }

    // Bytes of the data connection not yet acknowledged by the server's side.
    // On loopback they count as gone once in the server's socket; the server
    // may not have read them yet, but no client can see further than that.
    qint64 unacknowledged()
    {
        if (dataSocket == CURL_SOCKET_BAD || dataSwapped)
            return 0;
        int queued = 0;
        return ::ioctl(dataSocket, SIOCOUTQ, &queued) == 0 ? queued : 0;
    }

    // Tells what has left the machine; after an abort nothing more.
    void report()
    {
        if (shared->abort.load())
            return;
        const qint64 queued = unacknowledged();
        if (queued == 0 && atEnd && !endSent && dataSocket != CURL_SOCKET_BAD) {
            // Every byte arrived: only now may the server meet the end of the
            // data, which an abort could no longer take back.
            ::shutdown(dataSocket, SHUT_WR);
            endSent = true;
        }
        const qint64 bytes = std::max<qint64>(0, qint64(written) - queued);
        if (bytes <= reported)
            return;
        reported = bytes;
        shared->post([bytes](FtpClient *c) { emit c->transfer(bytes); });
    }

    static int debugTrail(CURL *, curl_infotype type, char *data, size_t size, void *userData)
    {
        auto *session = static_cast<Session *>(userData);
        const QByteArray chunk(data, qsizetype(size));
        switch (type) {
        case CURLINFO_HEADER_IN:
            for (QByteArray line : chunk.split('\n')) {
                line = line.trimmed();
                if (line.isEmpty())
                    continue;
                session->greeted = true;
                session->lastReply = line;
                session->trail(TrailDirection::Reply, line);
                if (!session->loggedOn && replyCode(line) == 230) {
                    session->loggedOn = true;
                    session->shared->post([](FtpClient *c) {
                        c->m_loggedOn = true;
                        emit c->loggedOn();
                    });
                }
            }
            break;
        case CURLINFO_HEADER_OUT: {
            QByteArray line = chunk.trimmed();
            if (line.startsWith("PASS "))
                line = "PASS ********";
            if (line.startsWith("STOR "))
                session->storSent = true;
            session->trail(TrailDirection::Command, line);
            break;
        }
        case CURLINFO_TEXT:
            session->trail(TrailDirection::Info, chunk.trimmed());
            break;
        default:
            break;
        }
        return 0;
    }

    static int socketOpened(void *userData, curl_socket_t fd, curlsocktype)
    {
        auto *session = static_cast<Session *>(userData);
        if (!session->controlSeen) {
            session->controlSeen = true;
            session->control = fd;
        } else {
            session->dataSocket = fd;
        }
        return CURL_SOCKOPT_OK;
    }

    static int socketClosed(void *userData, curl_socket_t fd)
    {
        auto *session = static_cast<Session *>(userData);
        if (fd == session->control) {
            // An abort that cuts curl short may make it drop the control
            // connection at once; abortUpload() and logOff() still need it,
            // so it is closed after curl is done.
            if (session->shared->abort.load()) {
                session->controlKept = true;
                return 0;
            }
            session->control = CURL_SOCKET_BAD;
        } else if (fd == session->dataSocket) {
            if (session->dataSwapped) {
                session->dataSocket = CURL_SOCKET_BAD;
                session->dataSwapped = false;
                return ::close(fd);
            }
            // abortUpload() resets it, after the ABOR.
            if (session->shared->abort.load()) {
                session->dataKept = true;
                return 0;
            }
            // Closed before the end of the data was sent, the transfer failed:
            // the server must not take what came for the whole file.
            if (!session->endSent)
                setAbortive(fd);
            session->dataSocket = CURL_SOCKET_BAD;
        }
        return ::close(fd);
    }

    // Makes the socket's close a reset: what is still queued is discarded,
    // and the server's next read fails instead of meeting the end of a
    // complete file.
    static void setAbortive(curl_socket_t fd)
    {
        const linger abortive{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }

    // Drops the data connection with a reset.
    void resetData()
    {
        if (dataSocket == CURL_SOCKET_BAD || dataSwapped)
            return;
        setAbortive(dataSocket);
        if (dataKept) {
            ::close(dataSocket);
            dataSocket = CURL_SOCKET_BAD;
            dataKept = false;
            return;
        }
        // curl still holds the number and closes it later: an unconnected
        // socket takes the number over, and the connection, left without a
        // descriptor, goes at once. Without one curl's close resets it later.
        const int placeholder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (placeholder < 0)
            return;
        if (::dup3(placeholder, dataSocket, O_CLOEXEC) >= 0)
            dataSwapped = true;
        ::close(placeholder);
    }

    // Sends one command of our own on the control connection.
    bool command(const QByteArray &line, const QDeadlineTimer &deadline)
    {
        trail(TrailDirection::Command, line);
        const QByteArray wire = line + "\r\n";
        qsizetype sent = 0;
        while (sent < wire.size()) {
            pollfd p{control, POLLOUT, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                return false;
            const ssize_t n = ::send(control, wire.constData() + sent, size_t(wire.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (n > 0)
                sent += n;
        }
        return true;
    }

    // The code of the next whole reply (its lines go to the trail), or 0 when
    // none came in time or the server closed the connection.
    int reply(const QDeadlineTimer &deadline)
    {
        int code = 0;
        for (;;) {
            const qsizetype end = pending.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                if (line.isEmpty())
                    continue;
                trail(TrailDirection::Reply, line);
                const int lineCode = replyCode(line);
                if (code == 0)
                    code = lineCode;
                // "123-" opens a reply of several lines, "123 " ends it.
                if (lineCode == code && (line.size() == 3 || line.at(3) == ' '))
                    return code;
                continue;
            }
            pollfd p{control, POLLIN, 0};
            if (deadline.hasExpired() || ::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                return 0;
            char buffer[1024];
            const ssize_t n = ::recv(control, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return 0;
            if (n > 0)
                pending.append(buffer, n);
        }
    }

    // Whether a reply has come or begun, waiting for one until the deadline.
    bool replyWaiting(const QDeadlineTimer &deadline)
    {
        if (!pending.isEmpty())
            return true;
        pollfd p{control, POLLIN, 0};
        return ::poll(&p, 1, int(deadline.remainingTime())) > 0;
    }

    // Reads replies until one that `final` accepts; its code, or 0.
    int replyUntil(const QDeadlineTimer &deadline, bool (*final)(int code))
    {
        for (;;) {
            const int code = reply(deadline);
            if (code == 0 || final(code))
                return code;
        }
    }

    // Ends an aborted session's upload: the transfer, unless the server had
    // confirmed it, is aborted and its data connection reset; then what the
    // server kept of the file is removed. Whether the removal was confirmed,
    // or no file was begun.
    bool abortUpload(bool transferCut, const QByteArray &remoteFile, int drainTimeoutMs)
    {
        if (!storSent) {
            resetData();
            return true;
        }
        if (control == CURL_SOCKET_BAD || !greeted) {
            resetData();
            return false;
        }
        // A server that serves one command at a time reads the ABOR only
        // after it has read what reached it of the data and met the reset:
        // both replies share one deadline.
        const QDeadlineTimer deadline(drainTimeoutMs);
        bool answered = true;
        if (transferCut) {
            const bool sent = command("ABOR", deadline);
            // A server that reads commands during a transfer answers at once
            // and drops the data connection itself; some take a reset seen
            // first for the end of a complete file. One that reads them only
            // after the data learns of the abort from the reset alone.
            if (sent)
                replyWaiting(QDeadlineTimer(std::min<qint64>(AbortGraceMs, deadline.remainingTime())));
            resetData();
            // 426 for the cut transfer comes first; 225 or 226 answers the ABOR.
            answered = sent && replyUntil(deadline, [](int code) { return code != 426 && code >= 200; }) != 0;
        } else {
            resetData();
        }
        // Sent to a server that has not answered yet too: it may still act on it.
        if (!command("DELE " + remoteFile, deadline) || !answered)
            return false;
        // Late replies to the cut transfer and to the ABOR are not the removal's.
        const int code = replyUntil(deadline, [](int c) { return c >= 200 && c != 225 && c != 226 && c != 426; });
        return code >= 200 && code < 300;
    }

    // Logs off; a server that never answers holds us at most ReplyTimeoutMs.
    void logOff()
    {
        if (control == CURL_SOCKET_BAD || !greeted)
            return;
        const QDeadlineTimer deadline(ReplyTimeoutMs);
        if (command("QUIT", deadline))
            replyUntil(deadline, [](int code) { return code == 221 || code >= 400; });
        // curl would log off once more, and wait for the reply: let that fail at once.
        ::shutdown(control, SHUT_RDWR);
    }
};

FtpClient::FtpClient(QObject *parent)
    : QObject(parent)
{
    SmtpClient::initialiseLibrary();
}

FtpClient::~FtpClient()
{
    if (!m_shared)
        return;
    m_shared->abort = true;
    release();
}

void FtpClient::wake()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->multi)
        curl_multi_wakeup(m_shared->multi);
}

void FtpClient::release()
{
    wake();
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->client = nullptr;
    }
    // The worker winds the session down on its own, and may outlive us.
    m_shared.reset();
}

void FtpClient::upload()
{
    if (m_busy)
        return;
    m_busy = true;
    m_loggedOn = false;
    m_stored = false;
    const quint64 generation = ++m_generation;
    // The last session's worker has nothing more to say to us.
    if (m_shared)
        release();

    auto refuse = [this, generation](const QString &text) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, text] {
                if (m_generation == generation && m_busy)
                    finish(Outcome::Failed, text);
            },
            Qt::QueuedConnection);
    };
    // Only an address and plain names go into the URL: nothing from outside
    // may add a command or another host to the session.
    const QHostAddress host(m_remoteHost);
    if (host.isNull() || host.protocol() != QAbstractSocket::IPv4Protocol) {
        refuse(QStringLiteral("Invalid remote host: %1").arg(m_remoteHost));
        return;
    }
    if (m_remoteFile.isEmpty() || m_remoteFile.contains(QLatin1Char('/')) || hasControlCharacter(m_remoteFile)
        || hasControlCharacter(m_remotePath)) {
        refuse(QStringLiteral("Invalid remote file name"));
        return;
    }

    // "%2F" makes the path absolute: one CWD to the whole directory.
    QByteArray path = "/%2F";
    const QStringList segments = m_remotePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : segments)
        path += QUrl::toPercentEncoding(segment) + '/';
    path += QUrl::toPercentEncoding(m_remoteFile);

    Job job;
    job.url = "ftp://" + host.toString().toLatin1() + ':' + QByteArray::number(m_remotePort) + path;
    job.user = m_user.toUtf8();
    job.password = m_password.toUtf8();
    job.localFile = m_localFile.toLocal8Bit();
    job.remoteFile = m_remoteFile.toUtf8();
    job.drainTimeoutMs = m_drainTimeoutMs;

    m_shared = std::make_shared<Shared>();
    m_shared->client = this;
    m_shared->generation = generation;
    m_shared->multi = curl_multi_init();
    std::thread(&FtpClient::run, m_shared, job).detach();
}

FtpClient::Outcome FtpClient::abort()
{
    if (!m_busy || !m_shared)
        return Outcome::Aborted;
    int expected = Running;
    const bool stored = !m_shared->state.compare_exchange_strong(expected, AbortedState) && expected == StoredState;
    m_shared->abort = true;
    if (!stored) {
        // The worker tells finished() itself, once the server has answered.
        wake();
        return Outcome::Aborted;
    }
    release();
    const quint64 generation = m_generation;
    m_busy = false;
    m_loggedOn = false;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (m_generation != generation || m_busy)
                return;
            if (!m_stored)
                emit endTransfer();
            emit finished(Outcome::Stored, QString());
        },
        Qt::QueuedConnection);
    return Outcome::Stored;
}

void FtpClient::finish(Outcome outcome, const QString &errorText)
{
    m_busy = false;
    m_loggedOn = false;
    emit finished(outcome, errorText);
}

void FtpClient::run(std::shared_ptr<Shared> shared, Job job)
{
    CURLM *multi = shared->multi;
    Session session;
    session.shared = shared.get();

    Outcome outcome = Outcome::Failed;
    QString errorText;
    session.file = std::fopen(job.localFile.constData(), "rb");
    CURL *easy = session.file ? curl_easy_init() : nullptr;
    if (!session.file) {
        errorText = QStringLiteral("Cannot open the local file");
    } else if (!easy || !multi) {
        errorText = QStringLiteral("Out of memory");
    } else {
        char errorBuffer[CURL_ERROR_SIZE] = {0};

        curl_easy_setopt(easy, CURLOPT_URL, job.url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(easy, CURLOPT_USERNAME, job.user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, job.password.constData());
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        // No size: with one curl would take the last byte for the end of the
        // upload without asking readChunk(), which holds it there.
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, Session::readChunk);
        curl_easy_setopt(easy, CURLOPT_READDATA, &session);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, Session::progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &session);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, Session::debugTrail);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &session);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, Session::socketOpened);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &session);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, Session::socketClosed);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, &session);

        curl_multi_add_handle(multi, easy);
        CURLcode result = CURLE_OK;
        bool done = false;
        while (!shared->abort.load()) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done || running == 0)
                break;
            // Held at the end of the file, curl does not watch the control
            // connection: the worker does, for the server's verdict.
            curl_waitfd verdict{session.control, CURL_WAIT_POLLIN, 0};
            const bool held = session.atEnd && !session.released && session.control != CURL_SOCKET_BAD;
            const int waitMs = session.atEnd && !session.endSent ? DrainPollMs : PollMs;
            curl_multi_poll(multi, held ? &verdict : nullptr, held ? 1 : 0, waitMs, nullptr);
            // The server drains the data connection whether curl is woken or not.
            session.report();
            if (session.serverSpoke()) {
                session.released = true;
                curl_easy_pause(easy, CURLPAUSE_CONT);
            }
        }
        bool stored = false;
        if (done && result == CURLE_OK) {
            int expected = Running;
            stored = shared->state.compare_exchange_strong(expected, StoredState);
            if (stored) {
                // The server has every byte. Told at once: a Cancel from now
                // on leaves the file where it is.
                session.report();
                shared->post([](FtpClient *c) {
                    c->m_stored = true;
                    emit c->endTransfer();
                });
            }
        }
        if (stored) {
            outcome = Outcome::Stored;
        } else if (shared->abort.load()) {
            outcome = Outcome::Aborted;
        } else if (replyCode(session.lastReply) >= 400) {
            // The server's own words say most about a refusal.
            errorText = QString::fromLatin1(session.lastReply);
        } else {
            errorText = QString::fromLatin1(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
        }
        if (outcome == Outcome::Aborted) {
            // A file confirmed only after Cancel was reported as cancelled: it
            // goes too, so the printer keeps nothing the operator was told it lacks.
            const bool confirmed = done && result == CURLE_OK;
            const QString text = session.abortUpload(!confirmed, job.remoteFile, job.drainTimeoutMs) ? QString()
                                                                                                     : PartialFileText;
            // Cancel waits for this verdict, not for the logoff.
            shared->post([text](FtpClient *c) { c->finish(Outcome::Aborted, text); });
        }
        session.logOff();
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    if (session.file)
        std::fclose(session.file);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->multi = nullptr;
    }
    // Never under the lock: abort() and the destructor take it on the GUI thread.
    if (multi)
        curl_multi_cleanup(multi);
    // curl holds none of them now.
    if (session.dataSocket != CURL_SOCKET_BAD && (session.dataKept || session.dataSwapped))
        ::close(session.dataSocket);
    if (session.controlKept)
        ::close(session.control);
    if (outcome != Outcome::Aborted)
        shared->post([outcome, errorText](FtpClient *c) { c->finish(outcome, errorText); });
}
