/*
 * Shows the lines of its ErrorLog member in a read-only memo, newest at the top, with Save and
 * Clear on a right-click menu. The memo follows the log through its signals: lineAdded inserts at
 * the top, oldestDropped removes the bottom line, and cleared empties the memo. The first form
 * built becomes the global LogForm. The form built with a main window context clears that window's
 * errors-logged flag each time it is shown.
 */
#include "frmLog.h"

#include "MainWindowContext.h"
#include "DialogChrome.h"
#include "Prompter.h"
#include "SaveFile.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TLogForm *LogForm = nullptr;

TLogForm::TLogForm(Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Vantrel Log"));
    setSizeGripEnabled(true);
    resize(512, 399);
    DialogChrome::centre(this);

    LogMemo = new QPlainTextEdit(this);
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette memoPalette = LogMemo->palette();
    // The memo's background takes the button colour.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    LogMemo->setPalette(memoPalette);
    LogMemo->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LogMemo);

    MemoPopupMenu = new QMenu(this);
    MemoPopupMenu->setObjectName(QStringLiteral("MemoPopupMenu"));
    Save1 = MemoPopupMenu->addAction(QStringLiteral("Save..."));
    Save1->setObjectName(QStringLiteral("Save1"));
    Clear1 = MemoPopupMenu->addAction(QStringLiteral("Clear"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    connect(Save1, &QAction::triggered, this, &TLogForm::Save1Click);
    connect(Clear1, &QAction::triggered, this, &TLogForm::Clear1Click);
    connect(&m_log, &ErrorLog::oldestDropped, this, &TLogForm::oldestDropped);
    connect(&m_log, &ErrorLog::lineAdded, this, &TLogForm::lineAdded);
    connect(&m_log, &ErrorLog::cleared, LogMemo, &QPlainTextEdit::clear);
    connect(LogMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { MemoPopupMenu->popup(LogMemo->viewport()->mapToGlobal(at)); });

    // Only the first instance registers; the destructor clears the global only if it points here.
    if (!LogForm)
        LogForm = this;
}

TLogForm::TLogForm(MainWindowContext &window, Prompter &prompter, QWidget *parent)
    : TLogForm(prompter, parent)
{
    // Only this constructor gives the form a window to notify on show.
    m_window = &window;
}

TLogForm::~TLogForm()
{
    if (LogForm == this)
        LogForm = nullptr;
}

// The document mirrors the log's lines; it is edited in place so that a burst
// of lines does not re-lay out the whole memo each time.
void TLogForm::oldestDropped()
{
    // Once the log is empty the memo is cleared outright, since no line is left to keep.
    if (m_log.lines().isEmpty()) {
        LogMemo->clear();
        return;
    }
    QTextDocument *document = LogMemo->document();
    QTextCursor cursor(document);
    // The oldest line is the last block. Starting one position before it takes in the newline that
    // separates it. Example: in "c\nb\na" the last block starts at 4; selecting from 3 to the end
    // removes "\na" and leaves "c\nb".
    cursor.setPosition(document->lastBlock().position() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TLogForm::lineAdded(const QString &line)
{
    QTextCursor top(LogMemo->document());
    top.movePosition(QTextCursor::Start);
    // No newline is added to the only line, so the memo never ends in an empty line. Example: with
    // "x" shown, adding "y" inserts "y\n", giving "y\nx".
    top.insertText(m_log.lines().size() == 1 ? line : line + QLatin1Char('\n'));
}

void TLogForm::Save1Click()
{
    Prompter::FileDialog dialog;
    dialog.filter = QStringLiteral("Text Files (*.txt)|*.txt");
    dialog.defaultSuffix = QStringLiteral("txt");
    // With no overwrite prompt, an existing file of that name is replaced without asking.
    dialog.overwritePrompt = false;
    const QString fileName = m_prompter.saveFileName(dialog);
    // An empty name means the file dialog was cancelled, and nothing is written.
    if (fileName.isEmpty())
        return;

    QByteArray text;
    const QStringList lines = m_log.lines();
    // Each line is converted to the local 8-bit encoding and followed by CR LF, the last line
    // included.
    for (const QString &line : lines)
        text += line.toLocal8Bit() + "\r\n";

    // A failure propagates out of this call, so in Clear1Click clearLines is not reached.
    SaveFile::writeOrThrow(fileName, text);
}

void TLogForm::Clear1Click()
{
    const int answer = m_prompter.message(Prompter::Kind::Information, QStringLiteral("Save log before clearing?"),
                                          Prompter::Yes | Prompter::No | Prompter::Cancel);
    // A failed save throws and keeps the lines; a cancelled file dialog is
    // the operator's choice not to keep them.
    if (answer == Prompter::Yes) {
        Save1Click();
        clearLines();
    } else if (answer == Prompter::No) {
        clearLines();
    }
}

void TLogForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base showEvent, on every showing.
    FormShow();
}

void TLogForm::FormShow()
{
    if (m_window)
        m_window->setErrorsLogged(false);
}

void TLogForm::clearLines()
{
    // The log's cleared signal empties the memo.
    m_log.clear();
}
