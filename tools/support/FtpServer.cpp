/*
 * Runs one of two Python FTP scripts as a child process and follows it only through its standard
 * output. A "ready PORT" line sets the port and marks start-up done, and every other non-empty
 * line is kept as an event. start() checks the options against the chosen script, builds its
 * arguments and passes the password through the environment. pause() and resume() send SIGSTOP and
 * SIGCONT to the child's pid, and stop() resumes it first. Queries scan the event list, and
 * uploaded files are read from a per-address folder under the temporary directory.
 */
#include "FtpServer.h"

#include "ChildProcess.h"
#include "WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <csignal>

QByteArray FtpServer::randomContent(int size)
{
    // Qt::Uninitialized skips filling because every byte is overwritten; bounded(256) yields 0 to
    // 255.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

FtpServer::FtpServer()
{
    // Output is parsed whenever the event loop delivers it; events() also pulls it in without the
    // loop.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
}

FtpServer::~FtpServer()
{
    stop();
}

bool FtpServer::start(const Options &options)
{
    // The temporary folder is made when the object is built; if that failed nothing can be served.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // The old child is stopped and its port, partial line and events are cleared, so the readiness
    // check cannot pass on a stale port.
    stop();
    m_port = 0;
    m_pending.clear();
    m_events.clear();
    using Lists = QList<std::pair<QString, const QStringList *>>;
    const Lists pyftpdlibLists = {{QStringLiteral("--refuse"), &options.refuse},
                                  {QStringLiteral("--no-dir"), &options.noDir},
                                  {QStringLiteral("--stall"), &options.stall},
                                  {QStringLiteral("--slow"), &options.slow},
                                  {QStringLiteral("--quit-stall"), &options.quitStall}};
    const Lists serialLists = {{QStringLiteral("--keep"), &options.keep}, {QStringLiteral("--mute"), &options.mute}};
    // Each list belongs to one script; a non-empty list of the other one fails the start, e.g.
    // serial with `refuse` set gives "--refuse is not served by this server".
    const Lists &ownLists = options.serial ? serialLists : pyftpdlibLists;
    const Lists &otherLists = options.serial ? pyftpdlibLists : serialLists;
    for (const auto &[flag, list] : otherLists) {
        if (!list->isEmpty()) {
            m_error = flag + QStringLiteral(" is not served by this server");
            return false;
        }
    }
    // A non-zero rate is accepted only together with serial.
    if (!options.serial && options.rate != 0) {
        m_error = QStringLiteral("a rate is the serial server's");
        return false;
    }

    const QString script = options.serial ? QStringLiteral("serial_ftp_server.py") : QStringLiteral("ftp_server.py");
    QStringList args{QStringLiteral(VANTREL_SOURCE_DIR "/tools/support/") + script, QStringLiteral("--root"),
                     m_dir.path(), QStringLiteral("--user"), options.user};
    // A zero port or rate leaves its flag out, letting the script use its own default.
    if (options.port != 0)
        args << QStringLiteral("--port") << QString::number(options.port);
    if (options.rate != 0)
        args << QStringLiteral("--rate") << QString::number(options.rate);
    for (const QString &address : options.addresses)
        args << QStringLiteral("--address") << address;
    // Each address gives its own flag pair: stall = {A, B} adds "--stall A --stall B".
    for (const auto &[flag, list] : ownLists) {
        for (const QString &address : *list)
            args << flag << address;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, not the command line.
    environment.insert(QStringLiteral("FTP_PASSWORD"), options.password);
    m_process.setProcessEnvironment(environment);
    // Start-up counts as done once readOutput has set a non-zero port from the "ready" line.
    return startPythonServer(
        m_process, args, [this] { return m_port != 0; }, m_error);
}

void FtpServer::stop()
{
    // A held server would take SIGTERM only once it runs again.
    resume();
    stopChildProcess(m_process);
}

void FtpServer::pause()
{
    // Only a running, not yet paused child is stopped; m_paused records whether the signal was
    // delivered.
    if (m_process.state() == QProcess::Running && !m_paused)
        m_paused = ::kill(pid_t(m_process.processId()), SIGSTOP) == 0;
}

void FtpServer::resume()
{
    if (m_paused)
        ::kill(pid_t(m_process.processId()), SIGCONT);
    // Cleared even when no signal was sent, so a later pause() can stop the child again.
    m_paused = false;
}

void FtpServer::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    int end;
    // Only complete lines are taken; a partial line stays in m_pending until its newline arrives.
    while ((end = int(m_pending.indexOf('\n'))) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end).trimmed());
        m_pending.remove(0, end + 1);
        // "ready " is six characters, so "ready 2121" sets the port to 2121.
        if (line.startsWith(QLatin1String("ready ")))
            m_port = quint16(line.mid(6).toUInt());
        else if (!line.isEmpty())
            m_events << line;
    }
}

QStringList FtpServer::events()
{
    // What the server said while our event loop did not run, too.
    if (m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(0);
    readOutput();
    return m_events;
}

bool FtpServer::waitForEvent(const QString &event, int timeoutMs)
{
    // Waiting ends early if the child exits; the second check then makes the result false unless
    // the event did arrive.
    return waitUntil([&] { return events().contains(event) || m_process.state() != QProcess::Running; }, timeoutMs)
           && events().contains(event);
}

bool FtpServer::contacted(const QString &address)
{
    return events().contains(QStringLiteral("connect ") + address);
}

QStringList FtpServer::commands(const QString &address)
{
    const QString prefix = QStringLiteral("command ") + address + QLatin1Char(' ');
    QStringList lines;
    for (const QString &event : events()) {
        if (event.startsWith(prefix))
            lines << event.mid(prefix.size());
    }
    return lines;
}

QString FtpServer::firmwareDir(const QString &address) const
{
    // Each address has its own folder under the temporary directory, where the scripts store its
    // uploads.
    return m_dir.filePath(address + QStringLiteral("/TarvethFirmware/NewFirmware"));
}

QByteArray FtpServer::storedFile(const QString &address, const QString &name) const
{
    QFile file(firmwareDir(address) + QLatin1Char('/') + name);
    // A file that cannot be opened gives a null array.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

qint64 FtpServer::storedSize(const QString &address, const QString &name) const
{
    const QFileInfo file(firmwareDir(address) + QLatin1Char('/') + name);
    // -1 separates a missing file from an empty one.
    return file.exists() ? file.size() : -1;
}
