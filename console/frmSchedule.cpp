/*
 * A dialog for picking when an upload runs. It starts at the scheduler's current moment, splits it
 * into the calendar's date and the picker's time, and on OK turns them back into a day count since
 * Epoch, with the time of day as the fraction. It then passes that moment, the printer list and
 * the file name to the scheduler and accepts.
 */
#include "frmSchedule.h"

#include "Application.h"
#include "DateTime.h"
#include "DialogChrome.h"
#include "UploadScheduler.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Day zero of the scheduler's day-count values. The calendar offers no earlier date.
const QDate Epoch(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;
} // namespace

TScheduleForm::TScheduleForm(UploadScheduler &scheduler, const QStringList &printers, const QString &fileName,
                             QWidget *parent)
    : QDialog(parent)
    , m_scheduler(scheduler)
    , m_printers(printers)
    , m_fileName(fileName)
{
    setObjectName(QStringLiteral("ScheduleForm"));
    setWindowTitle(QStringLiteral("Schedule Upload"));

    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setMinimumDate(Epoch);
    DateTimePicker1 = new QTimeEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MonthCalendar1);
    layout->addWidget(DateTimePicker1);
    QDialogButtonBox *box = DialogChrome::addButtonBox(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                                 | QDialogButtonBox::Help);
    btnOK = DialogChrome::boxButton(box, QDialogButtonBox::Ok, "btnOK");
    btnOK->setDefault(true);
    btnCancel = DialogChrome::boxButton(box, QDialogButtonBox::Cancel, "btnCancel");
    btnHelp = DialogChrome::boxButton(box, QDialogButtonBox::Help, "btnHelp");
    disconnect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::accepted, this, &TScheduleForm::btnOKClick);

    DialogChrome::setHelpContext(this, HelpContext);
    DialogChrome::centre(this);
    FormCreate();
}

void TScheduleForm::FormCreate()
{
    // The scheduler's current moment, a day count, split into the two widgets.
    const QDateTime now = doubleToDateTime(m_scheduler.now());
    MonthCalendar1->setSelectedDate(now.date());
    DateTimePicker1->setTime(now.time());
}

double TScheduleForm::scheduledMoment() const
{
    // The date from the calendar alone, the time of day from the picker alone.
    const qint64 days = Epoch.daysTo(MonthCalendar1->selectedDate());
    // Milliseconds are dropped. For example, 1900-01-01 at 12:00:00.750 is 2 days from Epoch plus
    // 43200000 / 86400000, giving 2.5.
    const QTime time = DateTimePicker1->time();
    const QTime wholeSeconds(time.hour(), time.minute(), time.second());
    return double(days) + double(wholeSeconds.msecsSinceStartOfDay()) / MsPerDay;
}

void TScheduleForm::btnOKClick()
{
    // A list that cannot be written leaves the old schedule as it was.
    const double moment = scheduledMoment();
    // accept() follows the guarded call, so the dialog closes whether or not scheduling succeeded.
    Application::guarded([&] { m_scheduler.schedule(moment, m_printers, m_fileName); });
    accept();
}
