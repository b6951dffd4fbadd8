/*
 * Checks the conversion between a date-time and a day count from 1899-12-30, with the time of day
 * as the fraction, in both directions and to the millisecond. It also checks how dateTimeText
 * shows such a count as the system locale's short date.
 */
#include "DateTime.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Each case converts both ways: 1900-01-01 06:00 is two whole days plus a quarter, 2.25, while
// 06:00 on the day before the epoch gives -1.25, not -0.75.
TEST(DateTime, DaysSinceTheEpochWithTheTimeAsFraction)
{
    const struct {
        QDateTime when;
        double value;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},   {QDateTime(QDate(1899, 12, 31), QTime(12, 0)), 1.5},
        {QDateTime(QDate(1900, 1, 1), QTime(6, 0)), 2.25},    {QDateTime(QDate(2024, 2, 29), QTime(18, 0)), 45351.75},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25}, // the fraction counts forwards
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(dateTimeToDouble(c.when), c.value) << c.when.toString().toStdString();
        EXPECT_EQ(doubleToDateTime(c.value), c.when) << c.value;
    }
}

TEST(DateTime, RoundTripsToTheMillisecond)
{
    const QDateTime when(QDate(2031, 7, 4), QTime(23, 59, 59, 999));
    EXPECT_EQ(doubleToDateTime(dateTimeToDouble(when)), when);
}

TEST(DateTime, TextLeavesMidnightOut)
{
    const QLocale locale = QLocale::system();
    const QDateTime midnight(QDate(2024, 3, 1), QTime(0, 0));
    // A count with no fraction shows only the date; a time past midnight, even by one second, adds
    // a space and a time after it.
    EXPECT_EQ(dateTimeText(dateTimeToDouble(midnight)), locale.toString(midnight.date(), QLocale::ShortFormat));
    const QDateTime later(QDate(2024, 3, 1), QTime(0, 0, 1));
    const QString text = dateTimeText(dateTimeToDouble(later));
    EXPECT_TRUE(text.startsWith(locale.toString(later.date(), QLocale::ShortFormat) + QLatin1Char(' ')));
    EXPECT_GT(text.size(), locale.toString(later.date(), QLocale::ShortFormat).size() + 1);
}

} // namespace
