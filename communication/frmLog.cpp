/*
 * Shows log lines newest first in a read-only memo that has a Save/Clear context menu. The free
 * AddLogLine forwards to the form held in the global LogForm and does nothing while there is none.
 * m_lines mirrors the memo's blocks in the same order and is capped at MaxLines; the oldest line
 * is dropped from the bottom. Saving writes m_lines in the local 8-bit encoding with CR LF endings
 * through QSaveFile, and clearing first asks whether to save. Showing the form clears the main
 * window context's errors-logged flag.
 */
#include "frmLog.h"

#include "MainWindowContext.h"
#include "Prompter.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <stdexcept>

// Holds the first TLogForm constructed; later forms do not replace it, and only that form's
// destructor resets it.
TLogForm *LogForm = nullptr;

void AddLogLine(const QString &line)
{
    if (LogForm)
        LogForm->AddLogLine(line);
}

TLogForm::TLogForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Vantrel Log"));
    setSizeGripEnabled(true);
    resize(512, 399);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    LogMemo = new QPlainTextEdit(this);
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette memoPalette = LogMemo->palette();
    // The memo's base takes the button colour, so the log looks read-only.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    LogMemo->setPalette(memoPalette);
    // The custom policy makes the memo emit customContextMenuRequested, which the lambda below
    // answers with the Save/Clear popup instead of the default menu.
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
    connect(LogMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position arrives in viewport coordinates, so it is mapped from the viewport and not
        // from the memo.
        MemoPopupMenu->popup(LogMemo->viewport()->mapToGlobal(at));
    });

    if (!LogForm)
        LogForm = this;
}

TLogForm::~TLogForm()
{
    if (LogForm == this)
        LogForm = nullptr;
}

namespace {

// A line of the log is one line of the memo: a break inside it (an agent's
// error text may hold one) would make the memo and the stored lines part at
// the cap. Each break, CR LF counted as one, becomes a blank.
QString singleLine(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator) {
            // CR LF counts as one break, so "a\r\nb" becomes "a b", while "a\n\nb" becomes "a  b".
            if (c == QLatin1Char('\r') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void TLogForm::AddLogLine(const QString &text)
{
    const QString line = singleLine(text);
    // The document mirrors m_lines; it is edited in place so that a burst of
    // lines does not re-lay out the whole memo each time.
    QTextDocument *document = LogMemo->document();
    // At the cap the oldest line is removed from both the list and the memo's last block before
    // the new line is added, so the two stay equal in length.
    if (m_lines.size() >= MaxLines) {
        m_lines.removeLast();
        // With a cap of one, the list is empty after the removal and the whole memo is cleared.
        if (m_lines.isEmpty()) {
            LogMemo->clear();
        } else {
            QTextCursor cursor(document);
            // One before the last block is the newline that separates it from the block above;
            // selecting from there to the end removes both. For "c\nb\na" the last block starts at
            // 4, so "\na" at 3 is removed.
            cursor.setPosition(document->lastBlock().position() - 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    QTextCursor top(document);
    top.movePosition(QTextCursor::Start);
    // A newline is added only when older lines follow, so the document never ends in an empty
    // block and its block count matches m_lines.
    top.insertText(m_lines.isEmpty() ? line : line + QLatin1Char('\n'));
    m_lines.prepend(line);
}

void TLogForm::Save1Click()
{
    Prompter::FileDialog dialog;
    dialog.filter = QStringLiteral("Text Files (*.txt)|*.txt");
    dialog.defaultSuffix = QStringLiteral("txt");
    dialog.overwritePrompt = false;
    const QString fileName = Prompter::current().saveFileName(dialog);
    if (fileName.isEmpty())
        return;

    QByteArray text;
    // The newest line comes first, matching the memo's order.
    for (const QString &line : std::as_const(m_lines))
        text += line.toLocal8Bit() + "\r\n";

    QSaveFile file(fileName);
    // A failure to open, a short write or a failed commit all throw; QSaveFile replaces the target
    // only on commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(fileName), file.errorString())
                                     .toStdString());
    }
}

void TLogForm::Clear1Click()
{
    const int answer = Prompter::current().message(Prompter::Kind::Information,
                                                   QStringLiteral("Save log before clearing?"),
                                                   Prompter::Yes | Prompter::No | Prompter::Cancel);
    // If saving throws, clearLines is not reached and the log is kept; Cancel or closing the box
    // changes nothing.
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
    FormShow();
}

void TLogForm::FormShow()
{
    // Without a main window context instance, showing the form changes nothing else.
    if (MainWindowContext *context = MainWindowContext::instance())
        context->setErrorsLogged(false);
}

void TLogForm::clearLines()
{
    m_lines.clear();
    LogMemo->clear();
}
