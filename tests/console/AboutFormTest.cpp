/*
 * Tests the About box against a temporary program folder that holds copies of the shipped picture
 * and text, with settings and prompts captured by TempSettings and ScriptedPrompter. UrlRecorder
 * takes over the desktop URL handlers, so clicked links are recorded instead of opened. AboutRig
 * binds the report library from the build folder and resets the pre-release override when it goes
 * away. The cases cover the About settings group, link display and opening, URL filtering, both
 * version labels, the system info tool, closing, and missing or unreadable files.
 */
#include "frmAbout.h"

#include "ReportsLibrary.h"
#include "ScriptedPrompter.h"
#include "TempSettings.h"
#include "VersionInfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Records what the box hands to the desktop instead of starting a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // The handler is invoked by the slot name "open" for each of the four schemes, so that slot
    // must keep its name and signature.
    UrlRecorder()
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Unregistering all four schemes leaves no handler pointing at a destroyed recorder once the
    // test's scope ends.
    ~UrlRecorder() override
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Holds the URLs in the order they were handed over. Tests take them out as they check.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// The program's folder: the picture and text as shipped, and the report
// library bound from the build.
struct AboutRig {
    // Each rig copies into its own fresh temporary folder, so a test may overwrite or delete the
    // files without touching the sources.
    AboutRig()
    {
        for (const char *name : {"about.bmp", "about.txt"})
            QFile::copy(QStringLiteral(VANTREL_SOURCE_DIR "/resources/") + QLatin1String(name),
                        dir.filePath(QLatin1String(name)));
        // The bound build library is what the version label is expected to read.
        ReportsLibrary::bind(QStringLiteral(VANTREL_BIN_DIR));
    }
    // Passes -1 when each rig goes away, because the pre-release test sets the override to 0 or 1
    // per case.
    ~AboutRig() { VersionInfo::overridePreRelease(-1); }

    // The form is given the folder path with a trailing separator.
    QString appDir() const { return dir.path() + QLatin1Char('/'); }

    TempSettings settings;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
};

// The version the report library reports about itself.
QString libraryOwnVersion()
{
    // Loads the built library directly and calls its ReportsVersion entry as a C function
    // returning a string. The result is empty if the entry is missing.
    QLibrary library(QStringLiteral(VANTREL_BIN_DIR "/libReports.so"));
    auto version = reinterpret_cast<const char *(*)()>(library.resolve("ReportsVersion"));
    return version ? QString::fromUtf8(version()) : QString();
}

QString shippedText()
{
    // Reads the source copy so the comparison does not depend on what the rig copied.
    QFile file(QStringLiteral(VANTREL_SOURCE_DIR "/resources/about.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(AboutForm, WithoutTheAboutGroupNoLinksShowAndTheGroupIsCreated)
{
    AboutRig rig;
    // A fresh settings store must lack the About group for this test to mean anything.
    ASSERT_FALSE(rig.settings.contains(QStringLiteral("About"), QStringLiteral("WebSite")));
    TAboutForm form(rig.appDir());
    EXPECT_TRUE(form.WebLabel->isHidden());
    EXPECT_TRUE(form.TechSupLabel->isHidden());
    // Constructing the form writes both keys, and leaves the web site empty.
    EXPECT_TRUE(rig.settings.contains(QStringLiteral("About"), QStringLiteral("WebSite")));
    EXPECT_TRUE(rig.settings.contains(QStringLiteral("About"), QStringLiteral("SupportEMail")));
    EXPECT_TRUE(rig.settings.value(QStringLiteral("About"), QStringLiteral("WebSite")).toString().isEmpty());

    EXPECT_EQ(form.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(form.size(), QSize(405, 410));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    const QPixmap picture = form.Image1->pixmap();
    EXPECT_EQ(picture.size(), QSize(405, 132));
    // Both sides are trimmed, so surrounding whitespace does not count.
    EXPECT_EQ(form.Memo1->toPlainText().trimmed(), shippedText().trimmed());
    EXPECT_FALSE(shippedText().isEmpty());
    EXPECT_EQ(form.VersionLabel->text(), QStringLiteral(VANTREL_VERSION));
    // Asserting a non-empty version keeps the next check from passing on two empty strings.
    ASSERT_FALSE(libraryOwnVersion().isEmpty());
    EXPECT_EQ(form.RVersionLabel->text(), libraryOwnVersion());
    EXPECT_FALSE(form.CopyrightLabel->text().isEmpty());
    EXPECT_EQ(form.btnSysInfo->text(), QStringLiteral("&System Info..."));
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
}

TEST(AboutForm, ShowsTheLinksThatAreSetAndOpensThem)
{
    struct Case {
        const char *web;
        const char *mail;
    };
    // The cases are web only, mail only, and both, where the last web address has no scheme.
    for (const Case test : {Case{"https://tarveth.example/printers", ""}, Case{"", "help@tarveth.example"},
                            Case{"www.tarveth.example", "help@tarveth.example"}}) {
        SCOPED_TRACE(std::string(test.web) + " / " + test.mail);
        AboutRig rig;
        rig.settings.setValue(QStringLiteral("About"), QStringLiteral("WebSite"), QString::fromLatin1(test.web));
        rig.settings.setValue(QStringLiteral("About"), QStringLiteral("SupportEMail"), QString::fromLatin1(test.mail));
        UrlRecorder recorder;
        TAboutForm form(rig.appDir());
        // Showing the form is needed because isVisible() is false for widgets of a hidden window.
        form.show();
        EXPECT_EQ(form.WebLabel->isVisible(), *test.web != 0);
        EXPECT_EQ(form.TechSupLabel->isVisible(), *test.mail != 0);
        if (*test.web) {
            EXPECT_EQ(form.WebLabel->text(), QString::fromLatin1(test.web));
            QTest::mouseClick(form.WebLabel, Qt::LeftButton);
            ASSERT_EQ(recorder.opened.size(), 1);
            // A scheme-less host is expected to open as QUrl::fromUserInput makes it, adding http.
            // takeFirst empties the list, so the mail click below again finds exactly one entry.
            EXPECT_EQ(recorder.opened.takeFirst(), QUrl::fromUserInput(QString::fromLatin1(test.web)));
        }
        if (*test.mail) {
            QTest::mouseClick(form.TechSupLabel, Qt::LeftButton);
            ASSERT_EQ(recorder.opened.size(), 1);
            // The address is expected after "mailto:" with nothing added.
            EXPECT_EQ(recorder.opened.first().toString(), QStringLiteral("mailto:") + QLatin1String(test.mail));
        }
    }
}

TEST(AboutForm, LinksLookLikeLinksUnderTheMouse)
{
    AboutRig rig;
    rig.settings.setValue(QStringLiteral("About"), QStringLiteral("WebSite"),
                          QStringLiteral("https://tarveth.example"));
    TAboutForm form(rig.appDir());
    // Records the colour before hovering, so the Leave check can compare against it.
    const QColor normal = form.WebLabel->palette().color(QPalette::WindowText);
    QEvent enter(QEvent::Enter);
    // sendEvent dispatches synchronously, so the palette and font can be read right after.
    QApplication::sendEvent(form.WebLabel, &enter);
    EXPECT_EQ(form.WebLabel->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(form.WebLabel->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.WebLabel, &leave);
    EXPECT_EQ(form.WebLabel->palette().color(QPalette::WindowText), normal);
    EXPECT_FALSE(form.WebLabel->font().underline());
}

TEST(AboutForm, OnlyWebPagesAndPlainAddressesAreHandedToTheDesktop)
{
    struct WebCase {
        const char *text;
        bool opens;
    };
    // Web addresses with or without a scheme are accepted. A file URL, an absolute path and an SMB
    // path must give an invalid QUrl.
    for (const WebCase test : {WebCase{"https://tarveth.example", true}, WebCase{"http://tarveth.example/a?b=c", true},
                               WebCase{"tarveth.example", true}, WebCase{"file:///etc/passwd", false},
                               WebCase{"/usr/bin/xterm", false}, WebCase{"smb://host/share/run.exe", false}}) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(TAboutForm::webSiteUrl(QString::fromLatin1(test.text)).isValid(), test.opens);
    }
    // Everything typed belongs to the address: no subject, body or attachment.
    const QUrl mail = TAboutForm::supportMailUrl(QStringLiteral("help@tarveth.example?attach=/etc/passwd&body=x"));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_FALSE(mail.hasQuery());
    // The whole input, including '?' and '&', stays in the path.
    EXPECT_EQ(mail.path(), QStringLiteral("help@tarveth.example?attach=/etc/passwd&body=x"));
}

TEST(AboutForm, APreReleaseBuildMarksOnlyTheProgramVersion)
{
    for (const bool preRelease : {false, true}) {
        SCOPED_TRACE(preRelease ? "pre-release" : "release");
        AboutRig rig;
        VersionInfo::overridePreRelease(preRelease ? 1 : 0);
        TAboutForm form(rig.appDir());
        form.show();
        const QString version = QStringLiteral(VANTREL_VERSION);
        // " Beta" is appended only to the program version. The report library label is unchanged
        // in both cases.
        EXPECT_EQ(form.VersionLabel->text(), preRelease ? version + QStringLiteral(" Beta") : version);
        EXPECT_EQ(form.RVersionLabel->text(), libraryOwnVersion());
    }
}

TEST(AboutForm, AReportLibraryThatDoesNotTellItsVersionReadsAsUnknown)
{
    // The Qt core library is a real shared object without a ReportsVersion entry. It must exist at
    // Qt's library path.
    const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
    ASSERT_TRUE(QFile::exists(qtCore));
    // Each case places something, or nothing, at the library's file name. The first returns true
    // without creating a file, the second makes a symlink, and the third writes plain text.
    const struct {
        const char *what;
        std::function<bool(const QString &)> place;
    } cases[] = {
        {"no library", [](const QString &) { return true; }},
        {"a library without the version entry", [&](const QString &file) { return QFile::link(qtCore, file); }},
        {"a file that is no library",
         [](const QString &file) {
             QFile fake(file);
             return fake.open(QIODevice::WriteOnly) && fake.write("not a shared object") > 0;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AboutRig rig;
        // The box reads the library beside the program when none is bound.
        ReportsLibrary::unbind();
        ASSERT_TRUE(c.place(rig.dir.filePath(ReportsLibrary::fileName())));
        TAboutForm form(rig.appDir());
        form.show();
        // All three cases read as "unknown", while the program version is still shown as usual.
        EXPECT_EQ(form.RVersionLabel->text(), QStringLiteral("unknown"));
        EXPECT_EQ(form.VersionLabel->text(), QStringLiteral(VANTREL_VERSION));
    }
}

TEST(AboutForm, SystemInfoStartsTheConfiguredTool)
{
    struct Case {
        const char *tool;
        bool supported;
    };
    // The cases are a runnable tool, a path that does not exist, and an empty setting.
    for (const Case test : {Case{"/bin/true", true}, Case{"/nonexistent/sysinfo-tool", false}, Case{"", false}}) {
        SCOPED_TRACE(test.tool);
        AboutRig rig;
        rig.settings.setValue(QStringLiteral("Tools"), QStringLiteral("SystemInfo"), QString::fromLatin1(test.tool));
        TAboutForm form(rig.appDir());
        form.btnSysInfo->click();
        if (test.supported) {
            EXPECT_TRUE(rig.prompter.shown().isEmpty());
        } else {
            // An unusable tool gives exactly one Information prompt with this text.
            EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Feature Not Supported On This PC")});
            EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Information);
        }
    }
}

TEST(AboutForm, ClosesOnlyThroughOk)
{
    AboutRig rig;
    TAboutForm form(rig.appDir());
    form.show();
    // Escape and close() both leave the box open. Only OK hides it, with an Accepted result.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.close();
    EXPECT_TRUE(form.isVisible());
    form.btnOK->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

TEST(AboutForm, AnUnreadablePictureIsReportedAndTheBoxStillOpens)
{
    AboutRig rig;
    QFile picture(rig.dir.filePath(QStringLiteral("about.bmp")));
    // The file starts like a bitmap but the rest is not one, so loading it fails.
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
    picture.write("BM not really a bitmap");
    picture.close();
    TAboutForm form(rig.appDir());
    // One Error prompt is expected. The memo stays empty even though about.txt is still present,
    // while the version label is still filled.
    ASSERT_EQ(rig.prompter.shown().size(), 1);
    EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_TRUE(form.Image1->pixmap().isNull());
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(form.VersionLabel->text(), QStringLiteral(VANTREL_VERSION));

    // Without either file the box opens empty and silent.
    QFile::remove(rig.dir.filePath(QStringLiteral("about.bmp")));
    QFile::remove(rig.dir.filePath(QStringLiteral("about.txt")));
    // Clearing the prompter means only prompts from the second form are counted.
    rig.prompter.clear();
    TAboutForm bare(rig.appDir());
    // Missing files give no prompt at all.
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
    EXPECT_TRUE(bare.Image1->pixmap().isNull());
    EXPECT_TRUE(bare.Memo1->toPlainText().isEmpty());
}

} // namespace

#include "AboutFormTest.moc"
