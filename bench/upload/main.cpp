// Uploads a 4 MB file to 20 printers, each an FTP server (pyftpdlib) on a
// loopback address of its own, first with the console's upload dialog, then
// with a shell loop of `curl -T` over the same servers, and prints:
//   upload_20x4mb_vs_curl: <our time / curl's time> ratio
//   upload_gui_stall_max_ms: <longest gap between runs of a 1 ms GUI timer
//                             during our uploads> ms
// and, for reading them, both times. Each side runs --rounds times (3),
// alternating; the best time of each side counts.
// Options: --printers N (20), --megabytes N (4), --rounds N (3).

#include "BenchEnvironment.h"
#include "FtpServer.h"
#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmUpload.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The one login every server accepts; the dialog gets it through the settings and curl gets it
// from the netrc file.
const QString User = QStringLiteral("Tarveth");

// Gives the integer that follows `name`, or fallback when the option is absent or is the last
// argument. A value that is no number gives 0 from toInt, which main then raises to 1; for example
// "--rounds x" means one round.
int argument(const QStringList &args, const QString &name, int fallback)
{
    const int at = int(args.indexOf(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

// Fifteen letters, each drawn from 52: n below 26 gives lowercase 'a'+n, otherwise uppercase
// 'A'+(n-26). For example, n=30 gives 'E'.
QString randomPassword()
{
    QString word;
    for (int i = 0; i < 15; ++i) {
        const int n = QRandomGenerator::global()->bounded(52);
        word += QChar(n < 26 ? 'a' + n : 'A' + n - 26);
    }
    return word;
}

// ms stays -1 when runEnded never fires, which main treats as a failed run; stallMs is the largest
// gap seen between two timer ticks.
struct OurRun {
    qint64 ms = -1;
    qint64 stallMs = 0;
};

// The console's upload dialog over all printers; the gap timer runs while
// the uploads go on.
OurRun runOurs(TDMod &dmod, const QStringList &addresses, const QFileInfo &file)
{
    OurRun run;
    TUploadForm form(dmod, dmod.prompter(), addresses, file);
    QElapsedTimer clock;
    QElapsedTimer gap;
    // True only between runStarted and runEnded, so time spent opening the dialog or after the run
    // ends is never counted as a stall.
    bool measuring = false;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    // Each tick measures the time since the previous tick. With a 1 ms interval, a 40 ms gap means
    // the event loop could not run the timer for about 40 ms.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (measuring)
            run.stallMs = std::max(run.stallMs, gap.elapsed());
        gap.restart();
    });
    // clock and gap start together, so the first gap measured runs from the start of the run.
    QObject::connect(&form, &TUploadForm::runStarted, [&] {
        clock.start();
        gap.start();
        measuring = true;
    });
    QObject::connect(&form, &TUploadForm::runEnded, [&] {
        run.ms = clock.elapsed();
        measuring = false;
    });
    beat.start();
    // exec runs a nested event loop; the timer and both signal handlers fire inside it, and it
    // returns only when the dialog closes.
    form.exec();
    return run;
}

// Uploads to each address in turn within one bash process and returns the wall time in ms. It
// returns -1 when any curl fails, since "|| exit 1" stops the loop at the first failure, or when
// the loop has not finished within 600000 ms (ten minutes).
qint64 runCurl(const QStringList &addresses, quint16 port, const QString &file, const QString &netrc)
{
    // Built by concatenation: the URL's "%2F" must not meet QString::arg.
    const QString script = QStringLiteral("for a in ") + addresses.join(QLatin1Char(' '))
                           + QStringLiteral("; do curl -sS --netrc-file '") + netrc + QStringLiteral("' -T '") + file
                           + QStringLiteral("' --ftp-method singlecwd \"ftp://$a:") + QString::number(port)
                           + QStringLiteral("/%2FTarvethFirmware/NewFirmware/\" || exit 1; done");
    QProcess shell;
    QElapsedTimer clock;
    clock.start();
    shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script});
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "curl loop failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return clock.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Each option is at least 1; zero, negative or unreadable values become 1.
    const int printers = std::max(1, argument(args, QStringLiteral("--printers"), 20));
    const int megabytes = std::max(1, argument(args, QStringLiteral("--megabytes"), 4));
    const int rounds = std::max(1, argument(args, QStringLiteral("--rounds"), 3));

    QTemporaryDir work;
    const QString password = randomPassword();
    TempSettings settings;
    ScriptedPrompter prompter;

    // One server per printer, all on the port of the first.
    QStringList addresses;
    for (int i = 1; i <= printers; ++i)
        addresses << QStringLiteral("127.0.8.%1").arg(i);
    std::vector<std::unique_ptr<FtpServer>> servers;
    // The first server starts with port 0, and the port it reports is then given to every later
    // server. All addresses therefore share one port, which the single FtpPort setting and the
    // curl URLs need.
    quint16 port = 0;
    for (const QString &address : addresses) {
        FtpServer::Options options;
        options.addresses = {address};
        options.user = User;
        options.password = password;
        options.port = port;
        auto server = std::make_unique<FtpServer>();
        // A server that fails to start ends the bench with exit code 1; servers already started
        // are destroyed along with the vector.
        if (!server->start(options)) {
            std::fprintf(stderr, "FTP server on %s: %s\n", qPrintable(address), qPrintable(server->errorText()));
            return 1;
        }
        port = server->port();
        servers.push_back(std::move(server));
    }
    settings.setValue(QStringLiteral("Network"), QStringLiteral("FtpPort"), port);
    settings.setValue(QStringLiteral("Upload"), QStringLiteral("FtpUser"), User);
    settings.setValue(QStringLiteral("Upload"), QStringLiteral("FtpPassword"), password);
    // One machine line per address, all with the shared login, lets curl log in to each server
    // without the password on its command line.
    const QString netrc = work.filePath(QStringLiteral("netrc"));
    {
        QFile file(netrc);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        for (const QString &address : addresses)
            file.write(QStringLiteral("machine %1 login %2 password %3\n").arg(address, User, password).toUtf8());
    }

    const QString firmware = work.filePath(QStringLiteral("firmware.bin"));
    // Kept in memory so that each server's stored copy can be compared byte for byte after every
    // round.
    const QByteArray content = FtpServer::randomContent(megabytes * 1024 * 1024);
    {
        QFile file(firmware);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    TempDatabase db;
    std::unique_ptr<TDMod> dmod = db.createDMod();

    qint64 ours = -1;
    qint64 curl = -1;
    qint64 stall = 0;
    // Within each round the two sides alternate, ours first. The smallest time of each side
    // counts, while stall keeps the largest gap over all rounds.
    for (int round = 0; round < rounds; ++round) {
        const OurRun run = runOurs(*dmod, addresses, QFileInfo(firmware));
        // A run counts only when it ended and the prompter's last message was the completion text.
        if (run.ms < 0 || prompter.lastText() != QStringLiteral("Uploads Complete!")) {
            std::fprintf(stderr, "our upload failed: %s\n", qPrintable(prompter.lastText()));
            return 1;
        }
        for (int i = 0; i < printers; ++i) {
            // servers[i] was started on addresses[i], so index i pairs each server with its own
            // address.
            if (servers[size_t(i)]->storedFile(addresses[i], QStringLiteral("firmware.bin")) != content) {
                std::fprintf(stderr, "%s holds another file\n", qPrintable(addresses[i]));
                return 1;
            }
        }
        // A negative value marks that no time has been taken yet: the first round sets it and
        // later rounds keep the smaller. For example, 900, 850 and 870 ms give 850.
        ours = ours < 0 ? run.ms : std::min(ours, run.ms);
        stall = std::max(stall, run.stallMs);
        const qint64 theirs = runCurl(addresses, port, firmware, netrc);
        if (theirs < 0)
            return 1;
        curl = curl < 0 ? theirs : std::min(curl, theirs);
    }

    // Dividing by at least 1 keeps a curl time of 0 ms from dividing by zero; for example, ours at
    // 850 and curl at 500 gives 1.70.
    std::printf("upload_20x4mb_vs_curl: %.2f ratio\n", double(ours) / double(std::max<qint64>(1, curl)));
    std::printf("upload_gui_stall_max_ms: %lld ms\n", static_cast<long long>(stall));
    std::printf("upload_20x4mb_ms: %lld ms\n", static_cast<long long>(ours));
    std::printf("upload_20x4mb_curl_ms: %lld ms\n", static_cast<long long>(curl));
    return 0;
}
