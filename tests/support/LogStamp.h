#pragma once

#include "DateTime.h"

#include <QDateTime>
#include <QString>

// `line` without the blank and the time it ends in, when that is the time of
// one of the seconds from `from` to `to` in the form every line of the error
// log ends in; else `line` as it is.
inline QString unstamped(const QString &line, const QDateTime &from, const QDateTime &to)
{
    for (QDateTime second = from.addMSecs(-from.time().msec()); second <= to; second = second.addSecs(1)) {
        const QString stamp = QLatin1Char(' ') + dateTimeText(second);
        if (line.endsWith(stamp))
            return line.chopped(stamp.size());
    }
    return line;
}

// Whether `line` is `text`, a blank and the time of one of the seconds from
// `from` to `to`.
inline bool stampedBetween(const QString &line, const QString &text, const QDateTime &from, const QDateTime &to)
{
    return line != text && unstamped(line, from, to) == text;
}
