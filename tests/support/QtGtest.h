#pragma once

// Included into every test source (see tests/CMakeLists.txt). QTest's checks
// report to QTest's own log, which GoogleTest never reads, so a failing QVERIFY
// or QTRY_COMPARE would pass silently. Route them to GoogleTest assertions.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTest>

#include <ostream>

#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#undef QFAIL

#define QVERIFY(statement) ASSERT_TRUE(static_cast<bool>(statement)) << #statement
#define QVERIFY2(statement, description) ASSERT_TRUE(static_cast<bool>(statement)) << (description)
#define QCOMPARE(actual, expected) ASSERT_EQ((actual), (expected))
#define QFAIL(message) FAIL() << (message)

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << "QByteArray(" << bytes.toHex(' ').toStdString() << ')';
}
