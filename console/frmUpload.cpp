/*
 * A modal dialog that uploads one file by FTP to each given address in turn, starting once
 * StartTimer fires after the constructor. RunUploads drives the whole run from inside that timer
 * slot: for each printer it sets up the FtpClient, calls upload, and runs a nested event loop in
 * waitForSession until the client's finished signal sets m_sessionOver. Meanwhile the transfer,
 * endTransfer and piTrail signals update the gauge, TransferDone and the reply panel, and failures
 * become rows of TDMod's upload error table. Cancel sets Cancelled and aborts a busy client; the
 * loop stops once that session ends. A summary message follows, and the dialog closes as Rejected
 * only when the run was cut short.
 */
#include "frmUpload.h"

#include "Application.h"
#include "DateTime.h"
#include "DialogChrome.h"
#include "Prompter.h"
#include "Settings.h"
#include "StatusPanels.h"
#include "frmDMod.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shown whenever the error table holds any row after the run, ahead of the cancel and complete
// messages.
const QString ErrorsMessage = QStringLiteral(
    "Errors Occured During Upload!\n\n\rSee \"Upload Errors\" Report for Details.");
const QString CanceledMessage = QStringLiteral("Uploads Canceled!");
const QString CompleteMessage = QStringLiteral("Uploads Complete!");

constexpr int GaugeWidth = 100;
constexpr int FileWidth = 225;
constexpr int ReplyWidth = 50;

// The file's path cut to the panel's width: its folders give way first, so
// that the file's own name stays whole wherever it fits.
QString shortenedPath(const QFontMetrics &metrics, const QString &path, int width)
{
    // A path that already fits is returned unchanged.
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(cut); // with its separator
    const int nameWidth = metrics.horizontalAdvance(name);
    // With no slash, or only a leading one, there is no folder part to shorten; the same plain
    // middle elision is used when even the name plus an ellipsis does not fit.
    if (cut <= 0 || nameWidth + metrics.horizontalAdvance(QChar(0x2026)) > width)
        return metrics.elidedText(path, Qt::ElideMiddle, width);
    // Otherwise the folders are elided into what the name leaves. For example, with width 217 and
    // a 60 px name, the folder part gets 157 px.
    return metrics.elidedText(path.left(cut), Qt::ElideMiddle, width - nameWidth) + name;
}

} // namespace

TUploadForm::TUploadForm(TDMod &dmod, Prompter &prompter, const QStringList &addresses, const QFileInfo &file,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_dmod(dmod)
    , m_prompter(prompter)
    , m_addresses(addresses)
    , m_file(file)
    , m_localFile(file.absoluteFilePath())
{
    setObjectName(QStringLiteral("UploadForm"));
    setWindowTitle(QStringLiteral("Uploading"));
    setModal(true);

    ProcLabel = new QLabel(QStringLiteral("Uploading To Printer 0 of 0"), this);
    ProcLabel->setObjectName(QStringLiteral("ProcLabel"));
    CurrentLabel = new QLabel(QStringLiteral("Current Printer:"), this);
    CurrentLabel->setObjectName(QStringLiteral("CurrentLabel"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);

    UploadStatusBar = new StatusPanels(this);
    UploadStatusBar->setObjectName(QStringLiteral("UploadStatusBar"));
    UploadStatusBar->addGaugePanel(GaugeWidth);
    UploadStatusBar->addTextPanel(FileWidth);
    UploadStatusBar->addTextPanel(ReplyWidth, QStringLiteral("Idle"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProcLabel);
    layout->addWidget(CurrentLabel);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    layout->addWidget(UploadStatusBar);
    // Width is the sum of the panels, 100 + 225 + 50 = 375, plus 30 px, giving 405; the height is
    // 140.
    setFixedSize(GaugeWidth + FileWidth + ReplyWidth + 30, 140);

    StartTimer = new QTimer(this);
    StartTimer->setObjectName(QStringLiteral("StartTimer"));
    StartTimer->setInterval(StartDelayMs);
    connect(StartTimer, &QTimer::timeout, this, &TUploadForm::StartTimerTimer);
    // Cancel goes through reject, the same path Esc takes.
    connect(BitBtn1, &QPushButton::clicked, this, &TUploadForm::reject);

    DialogChrome::centre(this);
    FormCreate();
}

TUploadForm::~TUploadForm()
{
    Application::guarded(m_prompter, [this] { FormDestroy(); });
}

void TUploadForm::FormCreate()
{
    // The error table is opened only when it is not open already; FormDestroy closes it again.
    if (!m_dmod.UploadErrors->isOpen())
        m_dmod.UploadErrors->open();
    StartTimer->start();
}

void TUploadForm::FormDestroy()
{
    m_dmod.UploadErrors->close();
    // Ftp is a QPointer, so it is null if the client is already gone, and deleting null does
    // nothing.
    delete Ftp;
}

void TUploadForm::StartTimerTimer()
{
    // Stopped first: the nested event loops inside RunUploads would otherwise let the timer fire
    // again and start a second run.
    StartTimer->stop();
    // A run that fails partway leaves m_running set; m_runBroken sends the next Cancel down its
    // plain-close path.
    if (!Application::guarded(m_prompter, [this] { RunUploads(); })) {
        // Only Cancel closes the dialog now.
        m_runBroken = true;
    }
}

void TUploadForm::CreateFtp()
{
    // Each new client is parented to the form, and its user, password and port are read from
    // Settings every time one is created.
    Ftp = new FtpClient(this);
    Ftp->setUser(Settings::ftpUser());
    Ftp->setPassword(Settings::ftpPassword());
    Ftp->setRemotePort(Settings::ftpPort());
    connect(Ftp, &FtpClient::endTransfer, this, &TUploadForm::FtpEndTransfer);
    connect(Ftp, &FtpClient::transfer, this, &TUploadForm::FtpTransfer);
    connect(Ftp, &FtpClient::piTrail, this, &TUploadForm::FtpPITrail);
    connect(Ftp, &FtpClient::loggedOn, this, [this] { LoggedOn = true; });
    // Records the outcome and error text, then ends the nested loop if waitForSession is waiting.
    connect(Ftp, &FtpClient::finished, this, [this](FtpClient::Outcome outcome, const QString &errorText) {
        m_sessionOver = true;
        m_outcome = outcome;
        m_errorText = errorText;
        if (m_wait)
            m_wait->quit();
    });
}

void TUploadForm::waitForSession()
{
    // Cancel ends the wait too, through the session: an aborted one is over
    // once the server has answered the removal of the cut file.
    QEventLoop loop;
    m_wait = &loop;
    // The flag is tested before exec, so a session that ended before this call never enters the
    // loop.
    while (!m_sessionOver)
        loop.exec();
    m_wait = nullptr;
}

void TUploadForm::RunUploads()
{
    m_running = true;
    emit runStarted();
    const int count = int(m_addresses.size());
    m_dmod.ClearUploadErrors();
    Cancelled = false;
    CreateFtp();
    // Shortened once per run, since the same file goes to every printer; the 8 px leave room for
    // the panel's frame.
    const QString shownPath = shortenedPath(UploadStatusBar->fontMetrics(), m_localFile, FileWidth - 8);
    // Cancel after the last printer's file was stored cuts nothing short.
    bool cutShort = false;
    for (int i = 0; i < count && !Cancelled; ++i) {
        const QString &address = m_addresses.at(i);
        // Per-printer flags, reset so that nothing from the previous session carries over.
        TransferDone = false;
        LoggedOn = false;
        UploadStatusBar->setGauge(GaugePanel, 0);
        UploadStatusBar->setPanelText(FilePanel, shownPath);
        ProcLabel->setText(QStringLiteral("Uploading To Printer %1 of %2").arg(i + 1).arg(count));
        CurrentLabel->setText(QStringLiteral("Current Printer: %1").arg(address));

        Ftp->setRemoteHost(address);
        Ftp->setLocalFile(m_localFile);
        Ftp->setRemotePath(remoteDirectory());
        Ftp->setRemoteFile(m_file.fileName());
        // Reset before upload so the flag reflects this session alone.
        m_sessionOver = false;
        Ftp->upload();
        waitForSession();
        // A failure, or a Cancel that may have left part of the file behind.
        if (m_outcome != FtpClient::Outcome::Stored && !m_errorText.isEmpty())
            LogUploadError(m_errorText);
        if (Cancelled) {
            // For example, with three printers, a Cancel during the third whose file was already
            // confirmed gives 3 < 3 false and TransferDone true, so cutShort is false; a Cancel
            // during the first always cuts short.
            cutShort = !TransferDone || i + 1 < count;
            break;
        }
        // A client that stored its file is reused for the next printer.
        if (m_outcome != FtpClient::Outcome::Stored) {
            // A fresh client for the next printer, whatever state this one is in.
            delete Ftp;
            CreateFtp();
        }
    }

    QString text;
    if (!m_dmod.UploadErrors->isEmpty())
        text = ErrorsMessage;
    else if (cutShort)
        text = CanceledMessage;
    else
        text = CompleteMessage;
    m_prompter.message(Prompter::Kind::Information, text, Prompter::Ok);
    m_running = false;
    emit runEnded();
    // Rejected only for a cut-short run; errors or completion give Accepted.
    done(cutShort ? QDialog::Rejected : QDialog::Accepted);
}

void TUploadForm::LogUploadError(const QString &text)
{
    // Reads host and file from the client, so the row names the session that has just ended.
    m_dmod.AddUploadError(Ftp->remoteHost(), Ftp->localFile(), text, dateTimeText(QDateTime::currentDateTime()));
}

void TUploadForm::FtpEndTransfer()
{
    TransferDone = true;
}

void TUploadForm::FtpTransfer(qint64 bytes)
{
    const qint64 size = m_file.size();
    // A zero-size file leaves the gauge alone, avoiding division by zero; for example, 512 of 2048
    // bytes gives 25.
    if (size != 0)
        UploadStatusBar->setGauge(GaugePanel, int(bytes * 100 / size));
}

void TUploadForm::FtpPITrail(FtpClient::TrailDirection direction, const QString &message)
{
    if (direction == FtpClient::TrailDirection::Reply)
        UploadStatusBar->setPanelText(ReplyPanel, message);
}

void TUploadForm::reject()
{
    BitBtn1Click();
}

void TUploadForm::BitBtn1Click()
{
    // Before the run starts, or after it has failed, no session needs ending.
    if (!m_running || m_runBroken) {
        // Before the run nobody has been contacted: just close.
        StartTimer->stop();
        QDialog::reject();
        return;
    }
    // A second Cancel while the abort is under way does nothing.
    if (Cancelled)
        return;
    // The session is one piece, logon included: ending it is the abort. It
    // returns at once; the client's worker talks to the server on its own
    // and ends the session, which ends the run.
    if (Ftp && Ftp->isBusy() && Ftp->abort() == FtpClient::Outcome::Stored)
        TransferDone = true;
    Cancelled = true;
}
