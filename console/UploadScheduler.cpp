/*
 * Drives the single scheduled upload. schedule writes the printer list to a file and puts the
 * moment, file name and flags on the host; the host's timer calls SchTimerTimer, which runs the
 * upload through the selection panel once now() is past the moment. m_uploadRunning and
 * m_duePending hold back a due check while the main window reports an upload dialog open, and
 * setUploadRunning(false) then re-issues the check through the event loop. runDue switches the
 * mark and check off before driving the panel and clears the date and file name afterwards.
 */
#include "UploadScheduler.h"

#include "Application.h"
#include "DateTime.h"
#include "FileNameEdit.h"
#include "PrinterListBox.h"
#include "SaveFile.h"
#include "SelectionPanel.h"

#include <QFile>
#include <QMetaObject>

double ScheduleClock::now() const
{
    return nowAsDouble();
}

UploadScheduler::UploadScheduler(ScheduleHost &host, SelectionPanel &panel, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_panel(panel)
{
}

double UploadScheduler::now() const
{
    // A function-local static stands in whenever no test clock is set.
    static const ScheduleClock systemClock;
    return (m_clock ? m_clock : &systemClock)->now();
}

void UploadScheduler::schedule(double moment, const QStringList &printers, const QString &fileName)
{
    writeList(listFileName(), printers);
    m_host.setScheduleDate(moment);
    m_host.setScheduleEnabled(true);
    // The check is started along with the mark, so a new schedule is watched at once.
    m_host.setScheduleCheckRunning(true);
    m_host.setScheduleFileName(fileName);
}

void UploadScheduler::clear()
{
    m_host.setScheduleCheckRunning(false);
    m_host.setScheduleEnabled(false);
    m_host.setScheduleFileName(QString());
    m_host.setScheduleDate(0);
    // A deferred check is dropped too, so a queued re-check finds nothing to run after the
    // schedule is gone.
    m_duePending = false;
}

// The check runs only while the mark is on and a date is set; turning the mark on with nothing
// scheduled keeps it stopped.
void UploadScheduler::mmSchEnabledClick()
{
    // The action has inverted its check mark already.
    m_host.setScheduleCheckRunning(m_host.scheduleEnabled() && m_host.scheduleDate() != 0);
}

void UploadScheduler::SchTimerTimer()
{
    // Nothing happens until the clock is strictly past the moment.
    if (!(now() > m_host.scheduleDate()))
        return;
    // Never a second run inside a running one: this one follows when it ends.
    if (m_uploadRunning) {
        m_duePending = true;
        return;
    }
    runDue();
}

void UploadScheduler::setUploadRunning(bool running)
{
    m_uploadRunning = running;
    if (running || !m_duePending)
        return;
    // Queued so the re-check runs after the caller has returned; the lambda tests the flags again,
    // since clear or a new dialog may come in between.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_duePending && !m_uploadRunning && m_host.scheduleCheckRunning())
                SchTimerTimer();
        },
        Qt::QueuedConnection);
}

void UploadScheduler::runDue()
{
    // The mark and check go off before the panel is driven, so the schedule counts as used
    // whatever the upload does.
    m_duePending = false;
    m_host.setScheduleCheckRunning(false);
    m_host.setScheduleEnabled(false);
    emit runStarted();
    m_panel.setMode(SelectionPanelMode::Upload);
    m_panel.FilenameEdit->setText(m_host.scheduleFileName());
    bool found = false;
    const QStringList printers = readList(listFileName(), &found);
    // Without a list file the panel is switched to Upload and back but no upload starts; the date
    // and file name are still cleared below.
    if (found) {
        m_panel.SelectedList->setEntries(printers);
        Application::guarded([this] { m_panel.btnOKClick(); });
    }
    m_panel.setMode(SelectionPanelMode::None);
    m_host.setScheduleDate(0);
    m_host.setScheduleFileName(QString());
    emit runEnded();
}

void UploadScheduler::writeList(const QString &path, const QStringList &printers)
{
    QByteArray content;
    // Each printer is stored as Latin-1 bytes, so characters outside Latin-1 do not survive the
    // round trip.
    for (const QString &printer : printers)
        content += printer.toLatin1() + "\r\n";
    // Replaced whole or not at all: a failed write keeps the previous list.
    SaveFile::writeOrThrow(path, content);
}

QStringList UploadScheduler::readList(const QString &path, bool *found)
{
    QFile file(path);
    const bool open = file.open(QIODevice::ReadOnly);
    if (found)
        *found = open;
    return open ? splitLines(file.readAll()) : QStringList();
}

// Example: "a\r\nb\n\nc" gives a, b, an empty entry, c; a final terminator adds no empty entry, so
// "a\r\n" gives just a.
QStringList UploadScheduler::splitLines(const QByteArray &content)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < content.size()) {
        const char c = content.at(i);
        if (c == '\r' || c == '\n') {
            lines << QString::fromLatin1(content.mid(start, i - start));
            // CR LF counts as one break; a lone CR or LF ends a line by itself, so "\r\r" gives
            // two empty entries.
            if (c == '\r' && i + 1 < content.size() && content.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < content.size())
        lines << QString::fromLatin1(content.mid(start));
    return lines;
}
