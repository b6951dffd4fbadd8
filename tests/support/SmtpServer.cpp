/*
 * Runs the sink script as a child process, learns its port and message count from lines on its
 * standard output, and reads accepted messages back from JSON files the script writes into a
 * temporary folder. readOutput buffers output until whole lines arrive. A "ready" line sets the
 * port that start waits for, and each "message" line raises the count. waitForMessages spins a
 * local event loop until that count is reached, the child exits or the timer fires. messages()
 * then parses every JSON file afresh.
 */
#include "SmtpServer.h"

#include "ChildProcess.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

QByteArray SmtpServer::Message::header(const QByteArray &name) const
{
    const QByteArray head = data.left(data.indexOf("\r\n\r\n"));
    const QList<QByteArray> lines = head.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const int colon = line.indexOf(':');
        // Names compare without regard to case, so "Subject: Hi" matches "subject". Lines with no
        // colon, or with the colon first, are skipped.
        if (colon <= 0 || line.left(colon).toLower() != name.toLower())
            continue;
        QByteArray value = line.mid(colon + 1);
        // Folded continuation lines start with white space.
        for (int j = i + 1; j < lines.size(); ++j) {
            QByteArray next = lines[j].endsWith('\r') ? lines[j].chopped(1) : lines[j];
            // An empty line or one that starts with neither space nor tab ends the folded value.
            // Continuation text is appended with its leading blank kept.
            if (next.isEmpty() || (next[0] != ' ' && next[0] != '\t'))
                break;
            value += next;
        }
        // Only the first matching header is returned; trimming drops the blank after the colon and
        // any trailing blanks.
        return value.trimmed();
    }
    return QByteArray();
}

QByteArray SmtpServer::Message::body() const
{
    const int split = data.indexOf("\r\n\r\n");
    // The +4 steps over the CR LF CR LF separator; a message without one has no body.
    return split < 0 ? QByteArray() : data.mid(split + 4);
}

SmtpServer::SmtpServer()
{
    // Output is parsed as it arrives, so port and count only change while an event loop runs.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
}

SmtpServer::~SmtpServer()
{
    stop();
}

bool SmtpServer::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // The script is given the folder into which it writes one JSON file per message.
    const QString script = QStringLiteral(VANTREL_SOURCE_DIR "/tests/support/smtp_sink.py");
    return startPythonServer(
        m_process, {script, m_dir.path()}, [this] { return m_port != 0; }, m_error);
}

void SmtpServer::stop()
{
    stopChildProcess(m_process);
}

bool SmtpServer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

qint64 SmtpServer::pid() const
{
    return m_process.processId();
}

void SmtpServer::readOutput()
{
    // Output can arrive cut off in mid-line; the unfinished tail waits in m_pending until its
    // newline comes.
    m_pending += m_process.readAllStandardOutput();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.startsWith("ready "))
            m_port = quint16(line.mid(6).toUInt());
        else if (line.startsWith("message "))
            m_count = qMax(m_count, line.mid(8).toInt());
    }
}

bool SmtpServer::waitForMessages(int count, int timeoutMs)
{
    // Already reached: return at once without running an event loop.
    if (m_count >= count)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Queued, so the check runs only after readOutput, connected directly in the constructor, has
    // parsed the new lines.
    const auto connection = QObject::connect(
        &m_process, &QProcess::readyReadStandardOutput, &loop,
        [&] {
            if (m_count >= count)
                loop.quit();
        },
        Qt::QueuedConnection);
    // A child that exits ends the wait at once instead of running out the timer.
    const auto finished = QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    QObject::disconnect(connection);
    QObject::disconnect(finished);
    // The final check covers every way the loop can end: count reached, timeout or child exit.
    return m_count >= count;
}

QList<SmtpServer::Message> SmtpServer::messages() const
{
    QList<Message> out;
    QDir dir(m_dir.path());
    // Every call re-reads the folder; files are taken in name order.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is skipped rather than failing the whole call.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
        Message m;
        m.mailFrom = obj.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue &v : obj.value(QStringLiteral("rcpt_tos")).toArray())
            m.rcptTos << v.toString();
        // The raw message is carried base64-encoded inside the JSON so that its bytes come back
        // intact.
        m.data = QByteArray::fromBase64(obj.value(QStringLiteral("data")).toString().toLatin1());
        out << m;
    }
    return out;
}
