#pragma once

#include <QDialog>
#include <QStringList>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;
class UploadScheduler;

// Picks the date and time of a scheduled upload of the chosen printers; OK
// replaces any earlier schedule.
class TScheduleForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 21;

    // printers and fileName: the selection panel's list and file-name text.
    TScheduleForm(UploadScheduler &scheduler, const QStringList &printers, const QString &fileName,
                  QWidget *parent = nullptr);

    QCalendarWidget *MonthCalendar1 = nullptr;
    QTimeEdit *DateTimePicker1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    // The day of the calendar at the time of day of the picker.
    double scheduledMoment() const;
    void btnOKClick();

private:
    void FormCreate();

    UploadScheduler &m_scheduler;
    QStringList m_printers;
    QString m_fileName;
};
