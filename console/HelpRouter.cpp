/*
 * Turns help commands into local HTML pages found beside the help file and shows them in one
 * HelpWindow, which it creates on first use and deletes in its destructor. Each command first
 * passes HelpRouterHelp, which checks that the help file and the keywords page are readable;
 * otherwise it shows MissingHelpText and stops. Its event filter, installed on the application by
 * watchApplication and on the help window's owner, answers HelpRequestEvent and unmodified F1 for
 * contexts above 0. It also passes the help window on to the next visible modal dialog when the
 * owner hides.
 */
#include "HelpRouter.h"

#include "DialogChrome.h"
#include "HelpWindow.h"
#include "Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

const QString HelpRouter::MissingHelpText = QStringLiteral(
    "Vantrel Help requires HTML Help v1.2 and\n\rInternet Exporer 4.0, or greater\n\n\r"
    "You are currently using no Internet Explorer, and HTML Help is not installed.\n\n\r"
    "Required applications can be found in\n\rthe Vantrel\\HTMLHelp directory, on the\n\r"
    "Vantrel installation CD.");

namespace {

const QString KeywordsPage = QStringLiteral("keywords.html");

bool readableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

HelpRouter::HelpRouter(const QString &helpFile, QObject *parent)
    : QObject(parent)
    , m_helpFile(helpFile)
{
}

HelpRouter::~HelpRouter()
{
    delete m_window;
}

bool HelpRouter::HelpRouterHelp(Command command, int data, bool &callHelp)
{
    Q_UNUSED(command);
    Q_UNUSED(data);
    // Command and data are ignored; every command, CloseAll included, needs both files to be
    // readable.
    const QDir folder = QFileInfo(m_helpFile).absoluteDir();
    if (readableFile(m_helpFile) && readableFile(folder.filePath(KeywordsPage)))
        return true;
    callHelp = false;
    Prompter::current().message(Prompter::Kind::Information, MissingHelpText, Prompter::Ok);
    return false;
}

QUrl HelpRouter::pageFor(Command command, int data) const
{
    const QDir folder = QFileInfo(m_helpFile).absoluteDir();
    switch (command) {
    case Command::Index:
        return QUrl::fromLocalFile(folder.filePath(KeywordsPage));
    case Command::Context: {
        // Context 42 gives topic42.html in the help folder; an unreadable topic falls back to the
        // help file itself.
        const QString topic = folder.filePath(QStringLiteral("topic%1.html").arg(data));
        if (readableFile(topic))
            return QUrl::fromLocalFile(topic);
        return QUrl::fromLocalFile(QFileInfo(m_helpFile).absoluteFilePath());
    }
    case Command::Contents:
    case Command::CloseAll:
        break;
    }
    return QUrl::fromLocalFile(QFileInfo(m_helpFile).absoluteFilePath());
}

HelpWindow *HelpRouter::helpWindow() const
{
    return m_window;
}

void HelpRouter::showContents()
{
    run(Command::Contents, 0);
}

void HelpRouter::showIndex()
{
    run(Command::Index, 0);
}

void HelpRouter::showContext(int context)
{
    run(Command::Context, context);
}

void HelpRouter::closeAll()
{
    run(Command::CloseAll, 0);
}

void HelpRouter::run(Command command, int data)
{
    bool callHelp = true;
    HelpRouterHelp(command, data, callHelp);
    if (!callHelp)
        return;
    if (command == Command::CloseAll) {
        if (m_window)
            m_window->close();
        return;
    }
    const QUrl page = pageFor(command, data);
    emit pageOpened(page);
    // With m_showsWindow false, the page is only announced through pageOpened.
    if (m_showsWindow)
        showInWindow(page);
}

void HelpRouter::showInWindow(const QUrl &page)
{
    // A modal dialog blocks every window but its own, so help asked for
    // from one belongs to that dialog until it closes.
    QWidget *owner = QApplication::activeModalWidget();
    if (!m_window) {
        m_window = new HelpWindow;
        const QWidget *near = owner ? owner : QApplication::activeWindow();
        // The screen is chosen once, at creation: that of the modal owner, else of the active
        // window, else none.
        m_window->placeOn(near ? near->screen() : nullptr);
    }
    adoptBy(owner);
    m_window->setSource(page);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void HelpRouter::adoptBy(QWidget *owner)
{
    if (!m_window || m_window->parentWidget() == owner)
        return;
    const bool shown = m_window->isVisible();
    // setParent hides the window, so its geometry and visibility are taken beforehand and restored
    // after it.
    const QRect geometry = m_window->geometry();
    if (QWidget *previous = m_window->parentWidget())
        previous->removeEventFilter(this);
    m_window->setParent(owner, Qt::Window);
    m_window->setGeometry(geometry);
    if (owner)
        owner->installEventFilter(this);
    if (shown)
        m_window->show();
}

QWidget *HelpRouter::nextOwner(const QWidget *leaving)
{
    // The modal dialog the leaving one was opened from, if any is still up.
    for (QWidget *w = leaving->parentWidget(); w; w = w->parentWidget()) {
        if (w->isWindow() && w->isModal() && w->isVisible())
            return w;
    }
    return nullptr;
}

void HelpRouter::watchApplication()
{
    qApp->installEventFilter(this);
}

bool HelpRouter::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog that holds the help window closes: the help stays open.
    if (event->type() == QEvent::Hide && m_window && watched == m_window->parentWidget())
        adoptBy(nextOwner(m_window->parentWidget()));
    if (event->type() == HelpRequestEvent::eventType()) {
        showContext(static_cast<HelpRequestEvent *>(event)->context());
        // Consumed here so that the request is handled only once.
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // The context is looked up from the widget that received the key; without one, F1
            // passes on unhandled.
            const int context = DialogChrome::helpContext(static_cast<QWidget *>(watched));
            if (context > 0) {
                showContext(context);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
