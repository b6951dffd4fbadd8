#pragma once

#include <QObject>
#include <QString>

#include <memory>

// One FTP session with a printer over libcurl: log on, change to the remote
// directory and store the local file under the remote name, then log off.
// The session runs on a worker thread so the GUI thread stays free; every
// event arrives queued on the client's own thread, in order, and finished()
// is always the last one: every upload() ends in exactly one finished(). A
// client runs one session at a time; upload() during a session is ignored.
// An upload whose server stops reading waits, as the operator does, until
// abort().
class FtpClient : public QObject
{
    Q_OBJECT
public:
    // Who a line of the protocol trail comes from.
    enum class TrailDirection : int {
        Command = 0, // sent by us (the password masked)
        Info = 1, // the client's own notes
        Reply = 2, // the server's replies
    };
    Q_ENUM(TrailDirection)

    enum class Outcome { Stored, Failed, Aborted };
    Q_ENUM(Outcome)

    explicit FtpClient(QObject *parent = nullptr);
    // Aborts a session under way; its worker winds down on its own.
    ~FtpClient() override;

    void setUser(const QString &user) { m_user = user; }
    QString user() const { return m_user; }
    // Never handed out again, nor shown in the trail.
    void setPassword(const QString &password) { m_password = password; }
    // Dotted IPv4 text; anything else fails the session before any traffic.
    void setRemoteHost(const QString &host) { m_remoteHost = host; }
    QString remoteHost() const { return m_remoteHost; }
    void setRemotePort(quint16 port) { m_remotePort = port; }
    quint16 remotePort() const { return m_remotePort; }
    void setLocalFile(const QString &path) { m_localFile = path; }
    QString localFile() const { return m_localFile; }
    // Absolute directory on the server, "/a/b".
    void setRemotePath(const QString &path) { m_remotePath = path; }
    QString remotePath() const { return m_remotePath; }
    void setRemoteFile(const QString &name) { m_remoteFile = name; }
    QString remoteFile() const { return m_remoteFile; }
    // Longest an aborted session waits for the server to answer the abort
    // and the removal. A server that reads one command at a time first reads
    // whatever of the file had reached it, however slowly, before it turns
    // to the control connection.
    static constexpr int DefaultDrainTimeoutMs = 10000;
    void setDrainTimeout(int ms) { m_drainTimeoutMs = ms; }

    // Starts the session.
    void upload();
    // Ends the session under way and says how it ends, without waiting for
    // the network. Stored: the server had already confirmed the file, which
    // stays; finished(Stored) follows at once and the worker logs off on its
    // own. Aborted: the worker resets the data connection, so nothing still
    // queued reaches the server, aborts the transfer and removes what the
    // server kept of the file; finished(Aborted) follows once the server
    // has answered the removal or the drain time-out has passed, its text
    // empty only when the removal was confirmed (or no file was begun). The
    // worker then logs off. Nothing happens without a session.
    Outcome abort();

    bool isBusy() const { return m_busy; }
    bool isLoggedOn() const { return m_loggedOn; }

signals:
    // The server accepted the logon.
    void loggedOn();
    // Bytes of the file that have left this machine so far: those the
    // server's side acknowledged, not those merely handed to our socket.
    void transfer(qint64 bytes);
    void piTrail(FtpClient::TrailDirection direction, const QString &message);
    // The server confirmed the stored file; logging off follows.
    void endTransfer();
    // The session is over; errorText says why it failed, or that an aborted
    // upload may have left part of the file on the server.
    void finished(FtpClient::Outcome outcome, const QString &errorText);

private:
    struct Job;
    struct Shared;
    struct Session;
    // The worker: one session, then it ends by itself.
    static void run(std::shared_ptr<Shared> shared, Job job);
    void finish(Outcome outcome, const QString &errorText);
    // Hurries the session's worker out of its wait.
    void wake();
    // Lets go of the session's worker: none of its later events reach us.
    void release();

    QString m_user;
    QString m_password;
    QString m_remoteHost;
    quint16 m_remotePort = 21;
    QString m_localFile;
    QString m_remotePath;
    QString m_remoteFile;
    int m_drainTimeoutMs = DefaultDrainTimeoutMs;

    bool m_busy = false;
    bool m_loggedOn = false;
    bool m_stored = false; // endTransfer() came for this session
    // Events of an earlier session (one that was aborted) are dropped.
    quint64 m_generation = 0;
    std::shared_ptr<Shared> m_shared;
};
