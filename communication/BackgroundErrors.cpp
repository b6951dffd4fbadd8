/*
 * Sends the failures of background work to the error log and to error boxes, so that at most one
 * box shows at a time. report logs every line. When no box is open it opens the box loop; while
 * one is open it merges the failure into one pending entry per Kind. The loop that opened the
 * first box then shows one follow-up per pending entry, and only when none is left does it clear
 * m_open and emit boxesClosed. BackgroundWork sits in front of report, and with LogOnly it turns a
 * repeat of the error it last showed into a log line only.
 */
#include "BackgroundErrors.h"

#include "DateTime.h"
#include "DbError.h"
#include "ErrorLog.h"
#include "MainWindowContext.h"
#include "Prompter.h"
#include "SnmpError.h"

#include <QDateTime>
#include <QPointer>

const BackgroundErrors::Kind BackgroundErrors::NotificationMail{
    QStringLiteral("Printer EMail Notification Failed.\n\r"),
    QStringLiteral("1 more notification mail failed"),
    QStringLiteral("%1 more notification mails failed"),
};

// An empty title means boxes and follow-ups of this kind begin with the error text or the count
// phrase itself.
const BackgroundErrors::Kind BackgroundErrors::PrinterWork{
    QString(),
    QStringLiteral("1 more error occurred in the background"),
    QStringLiteral("%1 more errors occurred in the background"),
};

BackgroundErrors::BackgroundErrors(MainWindowContext &window, Prompter &prompter, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_prompter(prompter)
{
}

BackgroundErrors::~BackgroundErrors() = default;

void BackgroundErrors::log(const QString &line)
{
    m_window.AddLogLine(line + QLatin1Char(' ') + dateTimeText(QDateTime::currentDateTime()));
}

// The follow-up joins the title, the count phrase and the last error. For example, three pending
// notification mails give the mail title, then "3 more notification mails failed while the
// previous message was open...", then the last error's text.
QString BackgroundErrors::followUpText(const Pending &pending)
{
    const Kind &kind = *pending.kind;
    // The log keeps only its newest lines: it may no longer hold them all.
    return kind.title + (pending.count == 1 ? kind.oneMore : kind.manyMore.arg(pending.count))
           + QStringLiteral(" while the previous message was open. Each was added to the error log, which keeps "
                            "its %1 newest lines; the last error: ")
                 .arg(ErrorLog::MaxLines)
           + pending.lastError;
}

void BackgroundErrors::report(const Kind &kind, const QString &errorText, const QString &line)
{
    log(line);
    if (m_open) {
        for (Pending &pending : m_pending) {
            // Kinds are matched by address, so each static Kind keeps a single pending entry
            // however many of its failures arrive.
            if (pending.kind == &kind) {
                ++pending.count;
                pending.lastError = errorText;
                return;
            }
        }
        m_pending.append({&kind, 1, errorText});
        return;
    }
    m_open = true;
    // The box's nested event loop may destroy this object; after each box the loop returns at once
    // if it did, touching no member.
    const QPointer<BackgroundErrors> self(this);
    QString text = kind.title + errorText;
    for (;;) {
        m_prompter.message(Prompter::Kind::Error, text, Prompter::Ok);
        if (!self)
            return;
        // Failures reported while a follow-up is open are queued as well, so the loop keeps going
        // until the queue is empty, and only then does m_open drop.
        if (m_pending.isEmpty())
            break;
        text = followUpText(m_pending.takeFirst());
    }
    m_open = false;
    emit boxesClosed();
}

BackgroundWork::BackgroundWork(BackgroundErrors &errors, const BackgroundErrors::Kind &kind, Repeats repeats)
    : m_errors(errors)
    , m_kind(kind)
    , m_repeats(repeats)
{
}

void BackgroundWork::failed(const QString &errorText, const QString &line)
{
    // Only logs when the work repeats as LogOnly, no box is open and the text equals the error
    // last shown. While a box is open even a repeat goes to report, so that it is counted for the
    // follow-up.
    if (m_repeats == Repeats::LogOnly && !m_errors.boxOpen() && errorText == m_shown) {
        m_errors.log(line);
        return;
    }
    m_shown = errorText;
    m_errors.report(m_kind, errorText, line);
}

void BackgroundWork::failed(const std::exception &error, const QString &about)
{
    QString what = QStringLiteral("Error");
    QString text = QString::fromUtf8(error.what());
    // A DbError supplies its own text in place of what(); an SnmpError keeps what() and only
    // changes the label.
    if (const auto *dbError = dynamic_cast<const DbError *>(&error)) {
        what = QStringLiteral("Database Error");
        text = dbError->text();
    } else if (dynamic_cast<const SnmpError *>(&error)) {
        what = QStringLiteral("SNMP Error");
    }
    failed(text, about.isEmpty() ? QStringLiteral("%1 - %2").arg(what, text)
                                 : QStringLiteral("%1 - %2 : %3").arg(what, about, text));
}

void BackgroundWork::failedUnknown(const QString &about)
{
    const QString text = QStringLiteral("Unknown error");
    failed(text, about.isEmpty() ? QStringLiteral("Error - %1").arg(text)
                                 : QStringLiteral("Error - %1 : %2").arg(about, text));
}
