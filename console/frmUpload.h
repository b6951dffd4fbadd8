#pragma once

#include "FtpClient.h"

#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

class Prompter;
class QEventLoop;
class QLabel;
class QPushButton;
class QTimer;
class StatusPanels;
class TDMod;

// Sends one firmware file by FTP to each chosen printer in turn, 500 ms
// after it opens: which printer is served, how far its transfer has come and
// the server's last reply show meanwhile. Every failed printer becomes a row
// of tblUploadErrors; one message sums the run up, then the dialog closes.
// Cancel aborts the transfer under way and ends the run; a file the printer
// had already confirmed stays, and counts as served. A cut file is removed
// from the printer before the run ends; one the printer did not confirm
// removing becomes a row too.
class TUploadForm : public QDialog
{
    Q_OBJECT
public:
    // Panels of UploadStatusBar.
    enum Panel { GaugePanel = 0, FilePanel = 1, ReplyPanel = 2 };

    static constexpr int StartDelayMs = 500;
    static QString remoteDirectory() { return QStringLiteral("/TarvethFirmware/NewFirmware"); }

    // addresses: the printers, in order; file: the firmware file the
    // selection panel found (its size drives the gauge).
    TUploadForm(TDMod &dmod, Prompter &prompter, const QStringList &addresses, const QFileInfo &file,
                QWidget *parent = nullptr);
    ~TUploadForm() override;

    QLabel *ProcLabel = nullptr;
    QLabel *CurrentLabel = nullptr;
    QPushButton *BitBtn1 = nullptr;
    StatusPanels *UploadStatusBar = nullptr;
    QTimer *StartTimer = nullptr;
    QPointer<FtpClient> Ftp;

    bool TransferDone = false;
    bool LoggedOn = false;
    bool Cancelled = false;

    void StartTimerTimer();
    void BitBtn1Click();
    void RunUploads();
    void CreateFtp();
    void LogUploadError(const QString &text);

    void FtpEndTransfer();
    void FtpTransfer(qint64 bytes);
    void FtpPITrail(FtpClient::TrailDirection direction, const QString &message);

    // Esc and the Cancel button.
    void reject() override;

signals:
    // The run has begun (after the start delay) and has ended.
    void runStarted();
    void runEnded();

private:
    void FormCreate();
    void FormDestroy();
    // Waits, running the event loop, until the session ends.
    void waitForSession();

    TDMod &m_dmod;
    Prompter &m_prompter;
    QStringList m_addresses;
    QFileInfo m_file;
    QString m_localFile;
    bool m_running = false;
    bool m_runBroken = false;
    bool m_sessionOver = false;
    FtpClient::Outcome m_outcome = FtpClient::Outcome::Stored;
    QString m_errorText;
    QEventLoop *m_wait = nullptr;
};
