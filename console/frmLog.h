#pragma once

#include "ErrorLog.h"

#include <QDialog>
#include <QStringList>

class MainWindowContext;
class Prompter;
class QAction;
class QMenu;
class QPlainTextEdit;

// The error log window: shows the log's lines, newest first, for the
// operator to read, save or clear. Lives for the whole run and is only ever
// shown modally.
class TLogForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxLines = ErrorLog::MaxLines;

    // The save dialog and the question before clearing go through prompter.
    explicit TLogForm(Prompter &prompter, QWidget *parent = nullptr);
    // Showing the log clears the window's ErrorsLogged.
    TLogForm(MainWindowContext &window, Prompter &prompter, QWidget *parent = nullptr);
    ~TLogForm() override;

    // Adds one line at the top; at MaxLines the oldest goes first.
    void AddLogLine(const QString &line) { m_log.AddLogLine(line); }
    // Line 0 is the newest.
    QStringList lines() const { return m_log.lines(); }
    ErrorLog &log() { return m_log; }

    QPlainTextEdit *LogMemo;
    QMenu *MemoPopupMenu;
    QAction *Save1;
    QAction *Clear1;

public slots:
    // Asks for a file and writes the log to it; a failed write throws.
    void Save1Click();
    // Asks whether to save first; with Yes a failed save keeps the log.
    void Clear1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void clearLines();
    void oldestDropped();
    void lineAdded(const QString &line);

    MainWindowContext *m_window = nullptr;
    Prompter &m_prompter;
    ErrorLog m_log;
};

// The one log window, created at start-up.
extern TLogForm *LogForm;
