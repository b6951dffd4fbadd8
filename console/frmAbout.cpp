#include "frmAbout.h"

#include "Application.h"
#include "DialogChrome.h"
#include "Prompter.h"
#include "ReportsLibrary.h"
#include "Settings.h"
#include "VersionInfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Fixed pixel sizes of the client area and of the picture and text areas inside it.
constexpr int ClientWidth = 405;
constexpr int ClientHeight = 410;
constexpr int PictureHeight = 132;
constexpr int TextHeight = 124;

// Settings group and keys holding the two link texts.
const QString AboutGroup = QStringLiteral("About");
const QString WebSiteName = QStringLiteral("WebSite");
const QString SupportEMailName = QStringLiteral("SupportEMail");

// A centred label with a hand cursor; its text and visibility come later from readRegistry.
QLabel *linkLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    label->setFont(font);
    return label;
}

} // namespace

// CustomizeWindowHint with only the title hint leaves out the close and system buttons, so
// together with the empty reject the box closes only through OK.
TAboutForm::TAboutForm(const QString &appDir, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_appDir(appDir)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    QFont formFont(QStringLiteral("Verdana"));
    formFont.setPointSize(8);
    setFont(formFont);
    // Fixed size: the operator cannot resize the box.
    setFixedSize(ClientWidth, ClientHeight);

    auto *layout = new QVBoxLayout(this);
    // No side or top margin, so the picture panel and the text box reach the edges; 8 pixels stay
    // below the buttons.
    layout->setContentsMargins(0, 0, 0, 8);

    auto *Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFixedHeight(PictureHeight);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(Image1);
    layout->addWidget(Panel1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::ClickFocus);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text box spans the full client width, matching the fixed dialog width.
    Memo1->setFixedSize(ClientWidth, TextHeight);
    QPalette memoPalette = Memo1->palette();
    // The base colour takes the window colour, so the read-only text reads as part of the box
    // rather than as an input field.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Window));
    Memo1->setPalette(memoPalette);
    layout->addWidget(Memo1);

    WebLabel = linkLabel(this, "WebLabel");
    TechSupLabel = linkLabel(this, "TechSupLabel");
    // The filter routes both labels' mouse events to eventFilter.
    for (QLabel *label : {WebLabel, TechSupLabel}) {
        label->installEventFilter(this);
        layout->addWidget(label);
    }

    auto *versions = new QGridLayout;
    auto *Label2 = new QLabel(QStringLiteral("Reports Version:"), this);
    RVersionLabel = new QLabel(this);
    RVersionLabel->setObjectName(QStringLiteral("RVersionLabel"));
    auto *Label1 = new QLabel(QStringLiteral("Application Version:"), this);
    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    versions->addWidget(Label2, 0, 0, Qt::AlignRight);
    versions->addWidget(RVersionLabel, 0, 1);
    versions->addWidget(Label1, 1, 0, Qt::AlignRight);
    versions->addWidget(VersionLabel, 1, 1);
    layout->addLayout(versions);

    CopyrightLabel = new QLabel(this);
    CopyrightLabel->setObjectName(QStringLiteral("CopyrightLabel"));
    CopyrightLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(CopyrightLabel);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default, so Enter closes the box.
    btnOK->setDefault(true);
    btnSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    btnSysInfo->setObjectName(QStringLiteral("btnSysInfo"));
    // Kept from becoming the default while it has focus, so Enter still means OK.
    btnSysInfo->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnSysInfo);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSysInfo, &QPushButton::clicked, this, &TAboutForm::btnSysInfoClick);

    // The versions, as the version resources of the two files give them.
    m_version = VersionInfo::programVersion();
    VersionLabel->setText(m_version);
    CopyrightLabel->setText(VersionInfo::legalCopyright());
    // The library actually loaded is asked when one is bound; otherwise the file of that name in
    // the program folder.
    const QString library = ReportsLibrary::isBound() ? ReportsLibrary::boundPath()
                                                      : QDir(m_appDir).absoluteFilePath(ReportsLibrary::fileName());
    // A library that does not tell its version says so, rather than leave the line blank.
    const QString libraryVersion = VersionInfo::libraryVersion(library);
    RVersionLabel->setText(libraryVersion.isEmpty() ? QStringLiteral("unknown") : libraryVersion);

    // Runs only after every widget exists, since it fills the link labels, the picture and the
    // text box.
    FormCreate();
    DialogChrome::centre(this);
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::readRegistry()
{
    QString web;
    QString support;
    try {
        // Reading the group may throw; the catch below then leaves both links empty.
        Settings about(AboutGroup);
        // The group is created when missing, so that it is there to fill in.
        if (!about.contains(WebSiteName) && !about.contains(SupportEMailName)) {
            about.writeString(WebSiteName, QString());
            about.writeString(SupportEMailName, QString());
            // Writes the two empty entries out at once, so the group exists on disk to be filled
            // in.
            about.sync();
        }
        web = about.readString(WebSiteName);
        support = about.readString(SupportEMailName);
    } catch (const std::exception &) {
        // A group that cannot be read leaves both links out, unreported.
        web.clear();
        support.clear();
    }
    // An empty entry hides its label, so a freshly created group shows neither link.
    WebLabel->setText(web);
    WebLabel->setVisible(!web.isEmpty());
    TechSupLabel->setText(support);
    TechSupLabel->setVisible(!support.isEmpty());
}

void TAboutForm::FormCreate()
{
    readRegistry();
    // An unreadable picture throws before about.txt is read, so the text box stays empty in that
    // case; the exception is left to Application::guarded.
    Application::guarded([this] {
        // Plain concatenation: without the trailing separator on m_appDir the file name would be
        // glued to the folder name.
        const QString picture = m_appDir + QStringLiteral("about.bmp");
        if (QFile::exists(picture)) {
            QImageReader reader(picture);
            const QImage image = reader.read();
            if (image.isNull())
                throw std::runtime_error(reader.errorString().toStdString());
            Image1->setPixmap(QPixmap::fromImage(image));
        }
        QFile text(m_appDir + QStringLiteral("about.txt"));
        if (text.exists() && text.open(QIODevice::ReadOnly))
            Memo1->setPlainText(QString::fromUtf8(text.readAll()));
    });
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every show, after the base class.
    FormShow();
}

void TAboutForm::FormShow()
{
    // m_version itself is never changed, so showing the box again sets the same text and the mark
    // appears only once.
    if (VersionInfo::isPreRelease())
        VersionLabel->setText(m_version + QStringLiteral(" ") + QStringLiteral("Beta"));
}

void TAboutForm::WebLabelMouseEnter(QLabel *label)
{
    QPalette palette = label->palette();
    // Pure blue and underlined while the pointer is over a link.
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
}

void TAboutForm::WebLabelMouseLeave(QLabel *label)
{
    // A default palette drops the blue set on entry.
    label->setPalette(QPalette());
    QFont font = label->font();
    font.setUnderline(false);
    label->setFont(font);
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    // Only the two link labels are handled; anything else goes straight to the base filter.
    if (label && (label == WebLabel || label == TechSupLabel)) {
        switch (event->type()) {
        case QEvent::Enter:
            WebLabelMouseEnter(label);
            break;
        case QEvent::Leave:
            WebLabelMouseLeave(label);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                if (label == WebLabel)
                    WebLabelClick();
                else
                    TechSupLabelClick();
                // A handled left release is consumed; other buttons and the enter and leave events
                // still reach the label.
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QUrl TAboutForm::webSiteUrl(const QString &text)
{
    // fromUserInput adds http to a bare host name, which then passes; a local path becomes a file
    // URL and, like any other scheme, is refused with an empty QUrl.
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

QUrl TAboutForm::supportMailUrl(const QString &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Set as decoded text: "?" and "&" stay part of the address instead of
    // starting a subject, body or attachment.
    url.setPath(address.trimmed(), QUrl::DecodedMode);
    return url;
}

void TAboutForm::WebLabelClick()
{
    // A setting is not a command: only a web page is handed to the desktop.
    const QUrl url = webSiteUrl(WebLabel->text());
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void TAboutForm::TechSupLabelClick()
{
    // No further check here: supportMailUrl always sets the mailto scheme, whatever the text.
    QDesktopServices::openUrl(supportMailUrl(TechSupLabel->text()));
}

void TAboutForm::btnSysInfoClick()
{
    // The program comes from the Tools group, with a default name when the key is absent; an empty
    // setting shows the notice below.
    const QString tool =
        Settings::value(QStringLiteral("Tools"), QStringLiteral("SystemInfo"), QStringLiteral("hardinfo")).toString();
    // startDetached fails when the program cannot be started, such as when it is not installed,
    // and the operator gets the notice.
    if (tool.isEmpty() || !QProcess::startDetached(tool, {}))
        Prompter::current().message(Prompter::Kind::Information, QStringLiteral("Feature Not Supported On This PC"),
                                    Prompter::Ok);
}

// QDialog::reject is not called, so the dialog never ends with a Rejected result.
void TAboutForm::reject()
{
}
