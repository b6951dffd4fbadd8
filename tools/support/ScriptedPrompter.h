#pragma once

#include "Prompter.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>
#include <optional>

// Answers every box from a script and records what was asked, so a test can
// assert the exact texts. Installs itself for its lifetime.
class ScriptedPrompter : public Prompter
{
public:
    struct Shown {
        Kind kind;
        QString text;
        int buttons;
        QString caption;
        Button defaultButton = NoButton;
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Queued answers, used in order; with the queue empty a message box
    // answers its first offered button of Ok, Yes, No, Cancel, an input box
    // cancels and a file dialog cancels.
    void answer(int button) { m_answers.enqueue(button); }
    void answerInput(const QString &text) { m_inputs.enqueue(text); }
    void answerCancelInput() { m_inputs.enqueue(std::nullopt); }
    void answerFile(const QString &path) { m_files.enqueue(path); }

    // Message boxes that stay open the way a real one does: box n runs a
    // nested event loop until holds[n] says it may close (or HoldLimitMs
    // pass), so whatever the loop delivers meanwhile runs inside the code that
    // showed it. Boxes past the list close at once. onOpen[n] runs once as box
    // n opens, before its hold is checked.
    //
    //   prompter.holds << [&] { return spy.count() == 5; };   // the first box
    static constexpr int HoldLimitMs = 20000;
    QList<std::function<bool()>> holds;
    QList<std::function<void()>> onOpen;
    // Boxes open at once, now and at most.
    int openNow() const { return m_open; }
    int mostOpenAtOnce() const { return m_mostOpen; }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    QList<FileDialog> fileDialogs() const { return m_fileDialogs; }
    QStringList inputPrompts() const { return m_inputPrompts; }
    void clear()
    {
        m_shown.clear();
        m_fileDialogs.clear();
        m_inputPrompts.clear();
    }

    int message(Kind kind, const QString &text, int buttons, const QString &caption,
                Button defaultButton = NoButton) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString openFileName(const FileDialog &dialog) override;
    QString saveFileName(const FileDialog &dialog) override;

private:
    Prompter *m_previous;
    QQueue<int> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<QString> m_files;
    QList<Shown> m_shown;
    QList<FileDialog> m_fileDialogs;
    QStringList m_inputPrompts;
    int m_open = 0;
    int m_mostOpen = 0;
};
