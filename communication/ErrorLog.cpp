#include "ErrorLog.h"

#include "MainWindowContext.h"

ErrorLog::ErrorLog(QObject *parent)
    : QObject(parent)
{
}

ErrorLog::~ErrorLog() = default;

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

void ErrorLog::AddLogLine(const QString &text)
{
    const QString line = singleLine(text);
    if (m_lines.size() >= MaxLines) {
        m_lines.removeLast();
        emit oldestDropped();
    }
    m_lines.prepend(line);
    emit lineAdded(line);
}

void ErrorLog::clear()
{
    m_lines.clear();
    emit cleared();
}

void MainWindowContext::AddLogLine(const QString &line) const
{
    if (ErrorLog *log = errorLog())
        log->AddLogLine(line);
}
