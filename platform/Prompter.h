#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every message box, input box and file dialog of the console goes through the
// current prompter, so tests can answer them and read their exact texts.
class Prompter
{
public:
    enum class Kind { Error, Warning, Information, Confirmation, Plain };

    // Button flags, also used as the answer of message().
    enum Button : int {
        NoButton = 0,
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8,
        Abort = 0x10,
        Retry = 0x20,
        Ignore = 0x40,
    };

    struct FileDialog {
        QString caption;
        QString filter; // Qt form: "Text Files (*.txt)"
        QString defaultSuffix; // without the dot
        QString directory;
        QString fileName; // initial name
        bool overwritePrompt = true;
    };

    virtual ~Prompter() = default;

    // Shows a modal box and returns the pressed button. Caption empty means the
    // application title. defaultButton is the one Enter presses; NoButton
    // leaves it to the box (its first accepting button), which a question
    // about destroying data must not do.
    virtual int message(Kind kind, const QString &text, int buttons = Ok, const QString &caption = QString(),
                        Button defaultButton = NoButton) = 0;
    // An input box; returns false when cancelled. value holds the start text
    // and, on OK, the entered text.
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // File dialogs return the chosen path, or an empty string when cancelled.
    virtual QString openFileName(const FileDialog &dialog) = 0;
    virtual QString saveFileName(const FileDialog &dialog) = 0;

    // A filter of the "Name|*.ext" form in Qt's "Name (*.ext)" form, which
    // also takes Qt's form unchanged.
    static QString qtFileFilter(const QString &filter);

    // The prompter in force: the one installed last, else the default.
    static Prompter &current();
    // Installs a prompter (not owned) and returns the previous one; nullptr
    // restores the default.
    static Prompter *install(Prompter *prompter);
    // The prompter in force when none is installed (not owned): the console's
    // application object sets the real boxes.
    static void setDefault(Prompter *prompter);

    // Shorthands for the common boxes.
    static void error(const QString &text) { current().message(Kind::Error, text); }
    static void warning(const QString &text) { current().message(Kind::Warning, text); }
    static void information(const QString &text) { current().message(Kind::Information, text); }
};
