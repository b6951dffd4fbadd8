#include "FtpClient.h"

#include "SmtpClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Longest a worker takes to notice an abort between curl's own waits.
constexpr int PollMs = 50;
// Longest the worker waits for the reply to each command of its own (ABOR,
// DELE, QUIT): a printer that never answers must not hold the worker.
constexpr int ReplyTimeoutMs = 3000;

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
    curl_off_t size = 0; // of the local file
    curl_off_t lastBytes = -1;
    QByteArray lastReply;
    // The control connection: the first socket curl opens; -1 once curl closed it.
    curl_socket_t control = CURL_SOCKET_BAD;
    bool controlSeen = false;
    bool controlKept = false; // curl let go of it after an abort; ours to close
    QByteArray pending; // what came on the control connection past the last reply read

    void trail(TrailDirection direction, const QByteArray &line)
    {
        const QString message = QString::fromLatin1(line);
        shared->post([direction, message](FtpClient *c) { emit c->piTrail(direction, message); });
    }

    // An abort is not curl's to carry out while data flows (it would just
    // drop the data connection, which the server takes for a complete file):
    // the worker stops driving curl and ends the session itself.
    static size_t readChunk(char *buffer, size_t size, size_t count, void *userData)
    {
        auto *session = static_cast<Session *>(userData);
        const size_t got = std::fread(buffer, 1, size * count, session->file);
        if (got == 0 && std::ferror(session->file))
            return CURL_READFUNC_ABORT;
        return got;
    }

    static int progress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto *session = static_cast<Session *>(userData);
        // Every byte is out and curl waits for the server's verdict, up to a
        // minute: only here may an abort cut curl short. The control
        // connection stays open for windUp().
        if (session->shared->abort.load() && session->storSent && ulnow >= session->size)
            return 1;
        if (ulnow != session->lastBytes) {
            session->lastBytes = ulnow;
            const qint64 bytes = qint64(ulnow);
            session->shared->post([bytes](FtpClient *c) { emit c->transfer(bytes); });
        }
        return 0;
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
        }
        return CURL_SOCKOPT_OK;
    }

    static int socketClosed(void *userData, curl_socket_t fd)
    {
        auto *session = static_cast<Session *>(userData);
        if (fd == session->control) {
            // An abort that cuts curl short may make it drop the control
            // connection at once; windUp() still needs it to abort, remove
            // the file and log off, so it is closed after curl is done.
            if (session->shared->abort.load()) {
                session->controlKept = true;
                return 0;
            }
            session->control = CURL_SOCKET_BAD;
        }
        return ::close(fd);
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

    // Sends a command and reads replies until one that `final` accepts.
    void exchange(const QByteArray &line, bool (*final)(int code))
    {
        const QDeadlineTimer deadline(ReplyTimeoutMs);
        if (!command(line, deadline))
            return;
        for (;;) {
            const int code = reply(deadline);
            if (code == 0 || final(code))
                return;
        }
    }

    // Ends the session on the control connection: an interrupted upload is
    // aborted and what the server kept of it removed, then we log off. Every
    // step waits at most ReplyTimeoutMs, whatever the server does.
    void windUp(bool transferCut, bool removeFile, const QByteArray &remoteFile)
    {
        if (control == CURL_SOCKET_BAD || !greeted)
            return;
        if (transferCut) {
            // 426 for the cut transfer comes first; 225 or 226 answers the ABOR.
            exchange("ABOR", [](int code) { return code != 426 && code >= 200; });
        }
        if (removeFile) {
            // A late 225 or 226 of the ABOR may still be on its way.
            exchange("DELE " + remoteFile, [](int code) { return code != 225 && code != 226 && code >= 200; });
        }
        exchange("QUIT", [](int code) { return code == 221 || code >= 400; });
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

void FtpClient::release()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->client = nullptr;
        if (m_shared->multi)
            curl_multi_wakeup(m_shared->multi);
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

    if (m_shared)
        release();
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
    release();
    const quint64 generation = m_generation;
    m_busy = false;
    m_loggedOn = false;
    const Outcome outcome = stored ? Outcome::Stored : Outcome::Aborted;
    QMetaObject::invokeMethod(
        this,
        [this, generation, outcome] {
            if (m_generation != generation || m_busy)
                return;
            if (outcome == Outcome::Stored && !m_stored)
                emit endTransfer();
            emit finished(outcome, QString());
        },
        Qt::QueuedConnection);
    return outcome;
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
        std::fseek(session.file, 0, SEEK_END);
        const long size = std::ftell(session.file);
        std::fseek(session.file, 0, SEEK_SET);
        session.size = curl_off_t(size);

        curl_easy_setopt(easy, CURLOPT_URL, job.url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(easy, CURLOPT_USERNAME, job.user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, job.password.constData());
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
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
            curl_multi_poll(multi, nullptr, 0, PollMs, nullptr);
        }
        bool stored = false;
        if (done && result == CURLE_OK) {
            int expected = Running;
            stored = shared->state.compare_exchange_strong(expected, StoredState);
            if (stored) {
                // Told at once: a Cancel from now on leaves the file where it is.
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
        // A file confirmed only after Cancel was reported as cancelled: it
        // goes too, so the printer keeps nothing the operator was told it lacks.
        const bool aborted = outcome == Outcome::Aborted;
        const bool confirmed = done && result == CURLE_OK;
        session.windUp(aborted && session.storSent && !confirmed, aborted && session.storSent, job.remoteFile);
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
    if (session.controlKept)
        ::close(session.control);
    shared->post([outcome, errorText](FtpClient *c) { c->finish(outcome, errorText); });
}
