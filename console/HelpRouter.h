#pragma once

#include "HelpWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWidget;

// Every help request of the console goes through here: the contents, the
// index and the topics of the windows' help contexts. Before each one the
// prerequisite check makes sure the help pages are installed; when they are
// not, the request is refused with an information box and nothing opens.
//
// The pages live in one folder: index.html (contents), keywords.html
// (index) and topic<n>.html for help context n (the contents when a context
// has no page of its own).
class HelpRouter : public QObject
{
    Q_OBJECT
public:
    enum class Command { Contents, Index, Context, CloseAll };

    static const QString MissingHelpText;

    // helpFile: the contents page; its folder holds the other pages.
    explicit HelpRouter(const QString &helpFile, QObject *parent = nullptr);
    ~HelpRouter() override;

    QString helpFile() const { return m_helpFile; }
    void setHelpFile(const QString &helpFile) { m_helpFile = helpFile; }

    // The prerequisite check, made anew for every command. Returns whether
    // the help files are present; when not, callHelp becomes false and the
    // information box is shown.
    bool HelpRouterHelp(Command command, int data, bool &callHelp);

    void showContents();
    void showIndex();
    void showContext(int context);
    // Closes the help window; a help command like the others.
    void closeAll();

    // The page a command opens.
    QUrl pageFor(Command command, int data) const;
    // Whether opened pages are shown in the help window of the console (the
    // default); pageOpened is emitted either way.
    void setShowsWindow(bool shows) { m_showsWindow = shows; }

    HelpWindow *helpWindow() const;

    // Answers F1 and the windows' help requests in the whole application
    // with the topic of the active window's help context.
    void watchApplication();

signals:
    void pageOpened(const QUrl &page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(Command command, int data);
    void showInWindow(const QUrl &page);
    // Makes the help window a window of owner (none: a window of its own),
    // keeping it where it is and as visible as it was.
    void adoptBy(QWidget *owner);
    static QWidget *nextOwner(const QWidget *leaving);

    QString m_helpFile;
    QPointer<HelpWindow> m_window;
    bool m_showsWindow = true;
};
