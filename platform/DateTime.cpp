/*
 * Converts between QDateTime and a double that counts days from 30 December 1899 in local time,
 * whole days plus the fraction of a day, and formats either as locale text. A date is shown in the
 * short format and its time in the long format without a time zone.
 */
#include "DateTime.h"

#include <QLocale>

#include <cmath>

namespace {

const QDate Epoch(1899, 12, 30);
constexpr qint64 MsPerDay = 86400000;

// The locale's long time format without its time-zone part, which the
// stored times never carry.
QString longTimeFormat()
{
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        // Text inside quotes is kept literally; only an unquoted 't', the zone, is dropped, and
        // simplified() removes the spaces left around it.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.simplified();
}

} // namespace

double dateTimeToDouble(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const qint64 days = Epoch.daysTo(local.date());
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(MsPerDay);
    // Before the epoch the fraction still counts forwards from midnight.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime doubleToDateTime(double value)
{
    const double whole = std::trunc(value);
    // The time comes from the fraction's size alone; rounding can reach a whole day.
    qint64 ms = qint64(std::llround(std::fabs(value - whole) * double(MsPerDay)));
    qint64 days = qint64(whole);
    // A full day of milliseconds is carried away from zero: 0.9999999999 gives day 1 at midnight.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        days += value < 0 ? -1 : 1;
    }
    return QDateTime(Epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}

QString dateTimeText(const QDateTime &dateTime)
{
    const QLocale locale = QLocale::system();
    const QDateTime local = dateTime.toLocalTime();
    QString text = locale.toString(local.date(), QLocale::ShortFormat);
    const QTime t = local.time();
    // A midnight time shows the date alone.
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        text += QLatin1Char(' ') + locale.toString(t, longTimeFormat());
    return text;
}

QString dateTimeText(double value)
{
    return dateTimeText(doubleToDateTime(value));
}

double nowAsDouble()
{
    return dateTimeToDouble(QDateTime::currentDateTime());
}
