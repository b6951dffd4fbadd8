#pragma once

#include <QDateTime>
#include <QString>

// Date-times travel as doubles: days since 1899-12-30 in local time, the
// fraction being the time of day (for days before that date the fraction still
// counts forwards from midnight, as the stored values expect).
double dateTimeToDouble(const QDateTime &dateTime);
QDateTime doubleToDateTime(double value);

// The system's short date, a blank and the system's long time; the time is
// left out when it is exactly midnight.
QString dateTimeText(double value);
QString dateTimeText(const QDateTime &dateTime);

// Now, as a double.
double nowAsDouble();
