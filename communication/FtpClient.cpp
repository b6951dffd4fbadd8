#include "FtpClient.h"

#include "SmtpClient.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Longest a worker takes to notice an abort between curl's own waits.
constexpr int PollMs = 50;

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
};

// What a worker shares with its client. Either may go first: the client
// lets go of it on destruction, the worker when its session is over.
struct FtpClient::Shared {
    std::mutex mutex;
    FtpClient *client = nullptr;   // null once the client is gone
    quint64 generation = 0;
    std::atomic_bool abort{false};
    CURLM *multi = nullptr;

    // Runs work(client) on the client's thread, unless the client is gone or
    // has moved on from this session by then.
    template<typename Work>
    void post(Work work)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!client)
            return;
        QMetaObject::invokeMethod(client, [c = client, g = generation, work]() mutable {
            if (c->m_generation == g && c->m_busy)
                work(c);
        }, Qt::QueuedConnection);
    }

    void wake()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (multi)
            curl_multi_wakeup(multi);
    }
};

// What the curl callbacks of one session share; they run on the worker.
struct FtpClient::Session {
    Shared *shared = nullptr;
    std::FILE *file = nullptr;
    bool loggedOn = false;
    curl_off_t lastBytes = -1;
    QByteArray lastReply;

    bool aborted() const { return shared->abort.load(); }

    void trail(TrailDirection direction, const QByteArray &line)
    {
        const QString message = QString::fromLatin1(line);
        shared->post([direction, message](FtpClient *c) { emit c->piTrail(direction, message); });
    }

    static size_t readChunk(char *buffer, size_t size, size_t count, void *userData)
    {
        auto *session = static_cast<Session *>(userData);
        if (session->aborted())
            return CURL_READFUNC_ABORT;
        const size_t got = std::fread(buffer, 1, size * count, session->file);
        if (got == 0 && std::ferror(session->file))
            return CURL_READFUNC_ABORT;
        return got;
    }

    static int progress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto *session = static_cast<Session *>(userData);
        if (session->aborted())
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
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->client = nullptr;
    }
    m_shared->abort = true;
    m_shared->wake();
}

void FtpClient::upload()
{
    if (m_busy)
        return;
    m_busy = true;
    m_loggedOn = false;
    const quint64 generation = ++m_generation;

    auto refuse = [this, generation](const QString &text) {
        QMetaObject::invokeMethod(this, [this, generation, text] {
            if (m_generation == generation && m_busy)
                finish(Outcome::Failed, text);
        }, Qt::QueuedConnection);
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

    m_shared = std::make_shared<Shared>();
    m_shared->client = this;
    m_shared->generation = generation;
    m_shared->multi = curl_multi_init();
    std::thread(&FtpClient::run, m_shared, job).detach();
}

void FtpClient::abort()
{
    if (!m_busy || !m_shared)
        return;
    m_shared->abort = true;
    m_shared->wake();
    const quint64 generation = m_generation;
    m_busy = false;
    m_loggedOn = false;
    QMetaObject::invokeMethod(this, [this, generation] {
        if (m_generation == generation && !m_busy)
            emit finished(Outcome::Aborted, QString());
    }, Qt::QueuedConnection);
}

void FtpClient::finish(Outcome outcome, const QString &errorText)
{
    m_busy = false;
    m_loggedOn = false;
    if (outcome == Outcome::Stored)
        emit endTransfer();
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
        if (shared->abort.load()) {
            outcome = Outcome::Aborted;
        } else if (done && result == CURLE_OK) {
            outcome = Outcome::Stored;
        } else if (replyCode(session.lastReply) >= 400) {
            // The server's own words say most about a refusal.
            errorText = QString::fromLatin1(session.lastReply);
        } else {
            errorText = QString::fromLatin1(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
        }
        // Logs off (QUIT) unless the connection was dropped.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    if (session.file)
        std::fclose(session.file);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (multi)
            curl_multi_cleanup(multi);
        shared->multi = nullptr;
    }
    shared->post([outcome, errorText](FtpClient *c) { c->finish(outcome, errorText); });
}
