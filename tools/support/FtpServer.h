#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The printers' FTP servers: Debian's pyftpdlib (tools/support/ftp_server.py)
// on chosen loopback addresses, all on one free port, started as a direct
// child and stopped by its pid. Each address keeps its files under its own
// folder; chosen addresses refuse the logon, lack the firmware directory or
// stall a transfer. Every event the server reports is kept, in order.
//
// With `serial` set, tools/support/serial_ftp_server.py serves instead: it
// works like vsftpd, one command at a time, reading the data of an upload
// slowly and the control connection only once that data has ended, so an
// abort reaches it only through the data connection (pyftpdlib reads ABOR
// during a transfer, and takes a reset data connection for a complete file).
//
//   FtpServer ftp;
//   FtpServer::Options options;
//   options.addresses = {"127.0.4.1", "127.0.4.2"};
//   options.refuse = {"127.0.4.1"};
//   ASSERT_TRUE(ftp.start(options)) << ftp.errorText().toStdString();
//   ... upload to 127.0.4.2:ftp.port() ...
//   ftp.storedFile("127.0.4.2", "fw.bin")
class FtpServer
{
public:
    // Firmware-like content: size random bytes.
    static QByteArray randomContent(int size);

    struct Options {
        QStringList addresses;
        QStringList refuse; // refuse every logon
        QStringList noDir; // no /TarvethFirmware/NewFirmware
        QStringList stall; // stop reading after the first chunk of an upload
        QStringList slow; // read uploads at 256 KB/s
        QStringList quitStall; // never answer QUIT
        bool serial = false; // the serial server; the lists above are pyftpdlib's, the ones below its own
        int rate = 0; // bytes per second the serial server reads an upload at; 0: as fast as they come
        QStringList keep; // refuse every DELE
        QStringList mute; // say nothing more once an upload's data has ended
        QString user = QStringLiteral("Tarveth");
        QString password = QStringLiteral("FirmwareAccount");
        quint16 port = 0; // 0: any free port
    };

    FtpServer();
    ~FtpServer();

    // False (with errorText()) when it does not come up within 15 s.
    bool start(const Options &options);
    void stop();
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString errorText() const { return m_error; }

    // Holds the server still (SIGSTOP to its pid) until resume(): it reads, answers and closes
    // nothing meanwhile, while the system still takes connections and data for it. A client
    // call made meanwhile that returns has not waited for any answer of the server's.
    void pause();
    void resume();

    // Event lines so far: "connect A", "login A", "stall A", "received A NAME", "incomplete A NAME",
    // "quit-stall A", "disconnect A" (a session's control connection closed) and "command A LINE"
    // for each command received ("PASS ******" for the password);
    // the serial server's "received A NAME" (the data ended normally), "reset A NAME" (it ended with
    // a reset or an error), "deleted A NAME" and "mute A".
    QStringList events();
    // Whether a line equal to `event` has come, waiting (event loop running) up to timeoutMs.
    bool waitForEvent(const QString &event, int timeoutMs = 15000);
    // Whether the printer at this address was connected to at all.
    bool contacted(const QString &address);
    // The command lines the server at this address received, in order.
    QStringList commands(const QString &address);
    // The file stored for the printer at this address, or a null array.
    QByteArray storedFile(const QString &address, const QString &name) const;
    // Its size as written so far, -1 when there is none.
    qint64 storedSize(const QString &address, const QString &name) const;
    QString firmwareDir(const QString &address) const;

private:
    void readOutput();

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_events;
    quint16 m_port = 0;
    QString m_error;
    bool m_paused = false;
};
