#pragma once

#include <QObject>
#include <QStringList>

// The error log's lines: background errors collect here, newest first, at
// most MaxLines lines. The log window shows them; anything below the windows
// adds to them through its MainWindowContext's AddLogLine.
class ErrorLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 150;

    explicit ErrorLog(QObject *parent = nullptr);
    ~ErrorLog() override;

    // Adds one line at the top; at MaxLines the oldest goes first. A line
    // break inside it becomes a blank: one log line is one line.
    void AddLogLine(const QString &line);
    void clear();
    // Line 0 is the newest.
    QStringList lines() const { return m_lines; }

signals:
    // The oldest line went to make room; lines() no longer holds it.
    void oldestDropped();
    // The line is now the first of lines().
    void lineAdded(const QString &line);
    void cleared();

private:
    QStringList m_lines;
};
