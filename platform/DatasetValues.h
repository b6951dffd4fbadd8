#pragma once

#include <QVariant>

// How a dataset compares the values it holds: numbers by value whatever
// their type, texts as they are (or without regard to case).
namespace DatasetValues {

bool isNumeric(const QVariant &v);
bool isIntegral(const QVariant &v); // numeric, not floating point
// A text form under which equal values meet in a hash. Null values have none.
QString keyText(const QVariant &v);
bool same(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Same value and the same text form: what a store need not write again.
bool identical(const QVariant &a, const QVariant &b);
// Ascending order: nulls first, numbers by value, texts without regard to case.
int compare(const QVariant &a, const QVariant &b);
// The value a BOOLEAN field holds for v; null stays null.
QVariant boolean(const QVariant &v);

} // namespace DatasetValues
