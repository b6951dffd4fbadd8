#include "ErrorLog.h"

namespace {
ErrorLog *g_current = nullptr;
}

ErrorLog::ErrorLog(QObject *parent)
    : QObject(parent)
{
    if (!g_current)
        g_current = this;
}

ErrorLog::~ErrorLog()
{
    if (g_current == this)
        g_current = nullptr;
}

ErrorLog *ErrorLog::current()
{
    return g_current;
}

void ErrorLog::AddLogLine(const QString &line)
{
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

void AddLogLine(const QString &line)
{
    if (ErrorLog *log = ErrorLog::current())
        log->AddLogLine(line);
}
