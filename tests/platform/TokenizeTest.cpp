/*
 * Table-driven tests for the delimiter helpers, where each character of the set is a delimiter of
 * its own. FindFirstDelimiter returns a 1-based position, or 0 when no delimiter occurs: "a,b"
 * gives 2. SplitString keeps the empty pieces between adjacent delimiters, and SplitStringNoEmpty
 * drops them. SplitStringInto appends the pieces to a list it is given.
 */
#include "tokenize.h"

#include <gtest/gtest.h>

namespace {

struct FindCase {
    const char *delims;
    const char *text;
    int position;
};

TEST(FindFirstDelimiter, ReturnsEarliestPositionWhateverTheSetOrder)
{
    // "line\nnext\r": the '\n' at index 4 comes before the '\r', so the result is 5.
    const FindCase cases[] = {
        {",", "abc", 0},    {",", "", 0},       {",", "a,b", 2},    {",", ",a", 1},
        {".,", "a,b.c", 2}, // both occur: the earlier one wins
        {",.", "a,b.c", 2}, {".,", "a.b,c", 2}, {",.", "a.b,c", 2}, {"\r\n", "line\nnext\r", 5},
    };
    for (const FindCase &c : cases)
        EXPECT_EQ(FindFirstDelimiter(QString::fromLatin1(c.delims), QString::fromLatin1(c.text)), c.position) << c.text;
}

struct SplitCase {
    const char *text;
    const char *delims;
    QStringList pieces;
    QStringList nonEmpty;
};

TEST(SplitString, KeepsOrDropsEmptyPieces)
{
    const SplitCase cases[] = {
        {"a,,b", ",", {"a", "", "b"}, {"a", "b"}},
        {"a,", ",", {"a", ""}, {"a"}},
        {"", ",", {""}, {}},
        {",a", ",", {"", "a"}, {"a"}},
        {"abc", ",", {"abc"}, {"abc"}},
        {"10.0.0.9", ".", {"10", "0", "0", "9"}, {"10", "0", "0", "9"}},
        {"TH2, x ,1.05 , SN42", ",", {"TH2", " x ", "1.05 ", " SN42"}, {"TH2", " x ", "1.05 ", " SN42"}},
        {"a\r\nb\r\n", "\r\n", {"a", "", "b", "", ""}, {"a", "b"}},
    };
    for (const SplitCase &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const QString delims = QString::fromLatin1(c.delims);
        EXPECT_EQ(SplitString(text, delims), c.pieces) << c.text;
        EXPECT_EQ(SplitStringNoEmpty(text, delims), c.nonEmpty) << c.text;
        // n delimiters always give n + 1 pieces.
        int n = 0;
        for (QChar ch : text)
            n += delims.contains(ch) ? 1 : 0;
        EXPECT_EQ(SplitString(text, delims).size(), n + 1) << c.text;
    }
}

TEST(SplitStringInto, AppendsAndRemovesEmptyEntriesOfTheWholeList)
{
    QStringList list{"keep", ""};
    // With true, the removal covers the entire list, not only the appended pieces.
    SplitStringInto(QStringLiteral("x,,y"), QStringLiteral(","), list, true);
    EXPECT_EQ(list, (QStringList{"keep", "x", "y"})); // the earlier empty entry goes too

    QStringList kept{"keep", ""};
    SplitStringInto(QStringLiteral("x,,y"), QStringLiteral(","), kept, false);
    EXPECT_EQ(kept, (QStringList{"keep", "", "x", "", "y"}));

    QStringList lines;
    SplitStringInto(QStringLiteral("one\r\ntwo\r\n\r\nthree"), QStringLiteral("\r\n"), lines, true);
    EXPECT_EQ(lines, (QStringList{"one", "two", "three"}));
}

} // namespace
