/*
 * Sends one mail over SMTP with libcurl's easy interface. send() checks the server name, builds
 * the smtp URL and the recipient list, and streams the message through readChunk from an Upload
 * cursor. When an abort flag is set, progress() can stop the transfer. The handle and list
 * wrappers free curl's objects on every return path, and failures come back as text.
 */
#include "SmtpClient.h"

#include "MailMessage.h"

#include <curl/curl.h>

#include <mutex>
#include <system_error>

namespace {
struct Upload {
    const QByteArray *data;
    qsizetype offset = 0;
};

// Gives curl at most size*count bytes from the current offset; returning 0 once everything is sent
// ends the upload. For 10000 bytes and a 4096-byte buffer the calls return 4096, 4096, 1808, then
// 0.
size_t readChunk(char *buffer, size_t size, size_t count, void *userData)
{
    auto *upload = static_cast<Upload *>(userData);
    const qsizetype left = upload->data->size() - upload->offset;
    const qsizetype n = qMin<qsizetype>(left, qsizetype(size * count));
    memcpy(buffer, upload->data->constData() + upload->offset, size_t(n));
    upload->offset += n;
    return size_t(n);
}

int progress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *abort = static_cast<const std::atomic_bool *>(userData);
    // A non-zero return makes curl abort the transfer, and send then reports the abort as error
    // text.
    return abort && abort->load() ? 1 : 0;
}

// Host names only: nothing that could change the URL curl is given.
bool isPlainHostName(const QString &host)
{
    // 253 characters is the longest DNS name. The colon is let through for IPv6 literals, which
    // send wraps in brackets. Characters such as '/', '@' or whitespace are refused.
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (QChar c : host) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
                        || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
        if (!ok)
            return false;
    }
    return true;
}

struct CurlList {
    curl_slist *list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    void append(const QByteArray &item) { list = curl_slist_append(list, item.constData()); }
};

struct CurlHandle {
    CURL *curl = curl_easy_init();
    ~CurlHandle() { curl_easy_cleanup(curl); }
};
} // namespace

SmtpClient::SmtpClient()
{
    initialiseLibrary();
}

void SmtpClient::initialiseLibrary()
{
    static std::once_flag once;
    // curl_global_init is not thread-safe, so call_once runs it a single time however many clients
    // are built.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SmtpClient::setServer(const QString &host, quint16 port)
{
    m_host = host.trimmed();
    m_port = port;
}

QString SmtpClient::send(const QString &mailFrom, const QStringList &recipients, const QByteArray &data)
{
    if (m_host.isEmpty())
        return QStringLiteral("Couldn't resolve host name: no mail server is configured");
    if (!isPlainHostName(m_host))
        return QStringLiteral("Invalid mail server name '%1'").arg(MailMessage::withoutControlCharacters(m_host));

    CurlHandle handle;
    if (!handle.curl)
        return QStringLiteral("Out of memory");
    CURL *curl = handle.curl;

    const QString hostPart = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    // The path names the domain we greet with; keep it the loopback name.
    const QByteArray url = QStringLiteral("smtp://%1:%2/localhost").arg(hostPart).arg(m_port).toUtf8();
    const QByteArray from = '<' + MailMessage::bareAddress(mailFrom).toUtf8() + '>';
    CurlList rcpt;
    for (const QString &r : recipients) {
        const QString bare = MailMessage::bareAddress(r);
        // Recipients whose bare address is empty are skipped; with none left, send fails before
        // connecting.
        if (!bare.isEmpty())
            rcpt.append('<' + bare.toUtf8() + '>');
    }
    if (!rcpt.list)
        return QStringLiteral("No recipient address");

    Upload upload{&data};
    // Zeroed so that when curl writes no detail, errorBuffer[0] stays 0 and the code's generic
    // text is used.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt.list);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    // Stops curl from using signals for its timeouts, which matters in a multi-threaded process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Progress callbacks are off by default in curl; they are switched on only when there is a
    // flag to poll.
    if (m_abort) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, m_abort);
    }

    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK)
        return QString();

    const QString reason = QString::fromLatin1(curl_easy_strerror(result));
    if (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST) {
        long osError = 0;
        // Connect and resolve failures get host and port added, plus the operating system's errno
        // text when curl recorded one.
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
        QString text = QStringLiteral("%1 (%2:%3)").arg(reason, m_host).arg(m_port);
        if (osError != 0)
            text += QStringLiteral(": ") + QString::fromStdString(std::generic_category().message(int(osError)));
        return text;
    }
    if (result == CURLE_OPERATION_TIMEDOUT)
        return QStringLiteral("%1 (%2:%3)").arg(reason, m_host).arg(m_port);
    if (errorBuffer[0])
        return QString::fromUtf8(errorBuffer);
    return reason;
}
