/*
 * Splits text at any character of a delimiter set; SplitString makes one pass, and the other
 * splitters build on its result.
 */
#include "tokenize.h"

#include <limits>

int FindFirstDelimiter(const QString &delims, const QString &s)
{
    int best = std::numeric_limits<int>::max();
    for (const QChar d : delims) {
        // indexOf gives -1 when the character is absent, so +1 turns absent into 0 and found into
        // a 1-based place. With "," and "." on "a.b,c" the places are 4 and 2, so 2 is returned.
        const int p = int(s.indexOf(d)) + 1;
        if (p != 0 && p < best)
            best = p;
    }
    return best == std::numeric_limits<int>::max() ? 0 : best;
}

QStringList SplitString(const QString &s, const QString &delims)
{
    // One pass: the pieces between delimiters, as cutting at the first
    // delimiter again and again would give them.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (delims.contains(s.at(i))) {
            pieces << s.mid(start, i - start);
            start = i + 1;
        }
    }
    // The text after the last delimiter is always the final piece, and it is empty when s ends in
    // a delimiter.
    pieces << s.mid(start);
    return pieces;
}

QStringList SplitStringNoEmpty(const QString &s, const QString &delims)
{
    QStringList pieces = SplitString(s, delims);
    // Removing from the back keeps the indexes not yet visited valid.
    for (qsizetype i = pieces.size() - 1; i >= 0; --i)
        if (pieces.at(i).isEmpty())
            pieces.removeAt(i);
    return pieces;
}

void SplitStringInto(const QString &s, const QString &delims, QStringList &list, bool removeEmpty)
{
    list << SplitString(s, delims);
    if (!removeEmpty)
        return;
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i).isEmpty())
            list.removeAt(i);
}
