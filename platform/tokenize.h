#pragma once

#include <QString>
#include <QStringList>

// Splitting text at any of a set of delimiter characters. `delims` is the set:
// each of its characters on its own is a delimiter (",", ".", "\r\n").

// 1-based position of the first delimiter in s, 0 when none occurs.
int FindFirstDelimiter(const QString &delims, const QString &s);

// n delimiters give n + 1 pieces; empty pieces are kept ("a,,b" -> a, "", b).
QStringList SplitString(const QString &s, const QString &delims);

// As SplitString without the empty pieces; "" gives an empty list.
QStringList SplitStringNoEmpty(const QString &s, const QString &delims);

// Appends the pieces to list. With removeEmpty every empty entry of list goes,
// also those it held before the call.
void SplitStringInto(const QString &s, const QString &delims, QStringList &list, bool removeEmpty);
