/*
 * Checks LineSplitter, which turns a byte stream fed in arbitrary chunks into pieces ended by End
 * or cut at a maximum length. Table cases fix the exact pieces, a re-chunking test shows the
 * output does not depend on chunk boundaries, and an endless-line test bounds the bytes held
 * between feeds. A piece with endOfLine false was cut at the maximum, and the text after a cut, up
 * to the next End, is also reported as not ended.
 */
#include "LineSplitter.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

constexpr char End = char(0xF3);

struct SplitCase {
    const char *name;
    int maxLength;
    QList<QByteArray> chunks;
    QList<LineSplitter::Piece> expected;
};

QByteArray bytes(int count, char fill)
{
    return QByteArray(count, fill);
}

QByteArray line(const QByteArray &text)
{
    return text + End;
}

// Prints each piece's size, whether it ended or was cut, and its first 16 bytes in hex, which is
// enough to tell pieces apart in a failure message.
std::string describe(const QList<LineSplitter::Piece> &pieces)
{
    std::string out;
    for (const LineSplitter::Piece &piece : pieces)
        out += "[" + std::to_string(piece.text.size()) + (piece.endOfLine ? " eol" : " cut") + ": "
               + piece.text.left(16).toHex().toStdString() + "] ";
    return out;
}

// A piece that reaches maxLength is cut even when End follows at once, so the longest whole line
// is maxLength - 1 bytes. Example with max 4: "ab" then "cdef" gives "abcd" cut; "g" plus End
// closes the tail "efg", also cut; only "x" ends whole. Ten a's give two cuts, with two bytes left
// buffered.
QList<SplitCase> splitCases()
{
    return {
        {"one line",
         2048,
         {line("\xF1"
               "127.0.0.5")},
         {{"\xF1"
           "127.0.0.5",
           true}}},
        {"two lines in one segment",
         2048,
         {line("\xF1"
               "10.1.1.1")
          + line("\xF0"
                 "boom")},
         {{"\xF1"
           "10.1.1.1",
           true},
          {"\xF0"
           "boom",
           true}}},
        {"line split over two segments",
         2048,
         {"\xF1"
          "127.0",
          ".0.9" + QByteArray(1, End)},
         {{"\xF1"
           "127.0.0.9",
           true}}},
        {"end byte alone in the second segment",
         2048,
         {"\xF0"
          "late",
          QByteArray(1, End)},
         {{"\xF0"
           "late",
           true}}},
        {"empty line", 2048, {QByteArray(1, End)}, {{"", true}}},
        {"no end byte yet",
         2048,
         {"\xF1"
          "1.2.3.4"},
         {}},
        {"line one short of the maximum", 8, {line("1234567")}, {{"1234567", true}}},
        {"maximum reached without end byte", 8, {"12345678"}, {{"12345678", false}}},
        {"maximum reached then end byte", 8, {line("12345678")}, {{"12345678", false}}},
        {"tail of a cut line stays incomplete",
         8,
         {line("12345678"
               "\xF1"
               "1.2"),
          line("ok")},
         {{"12345678", false},
          {"\xF1"
           "1.2",
           false},
          {"ok", true}}},
        {"cut across segments",
         4,
         {"ab", "cdef", line("g") + line("x")},
         {{"abcd", false}, {"efg", false}, {"x", true}}},
        {"long run gives several pieces", 4, {bytes(10, 'a')}, {{"aaaa", false}, {"aaaa", false}}},
    };
}

TEST(RelayAgentLineSplitter, CutsLinesAsTheAgentProtocolFramesThem)
{
    for (const SplitCase &c : splitCases()) {
        SCOPED_TRACE(c.name);
        // A new splitter per case keeps no buffered bytes from one case in the next.
        LineSplitter splitter(End, c.maxLength);
        QList<LineSplitter::Piece> got;
        for (const QByteArray &chunk : c.chunks)
            got += splitter.feed(chunk);
        EXPECT_EQ(got, c.expected) << describe(got);
    }
}

TEST(RelayAgentLineSplitter, SameResultWhateverTheSegmentBoundaries)
{
    const QByteArray stream = line("\xF1"
                                   "127.0.0.2")
                              + line("") + bytes(20, 'z')
                              + line("\xF0"
                                     "tail")
                              + line("\xF2"
                                     "public")
                              + line("\xF0"
                                     "agent down");
    LineSplitter whole(End, 16);
    const QList<LineSplitter::Piece> expected = whole.feed(stream);
    // Max 16 gives six pieces: the 0xF1 line, the empty line, 16 z's cut, then 4 z's plus the 0xF0
    // line as a cut tail, and the last two lines whole.
    ASSERT_EQ(expected.size(), 6) << describe(expected);

    // Feeding the stream in pieces of every size from 1 to 7 bytes must give the same pieces as
    // one feed.
    for (int step = 1; step <= 7; ++step) {
        SCOPED_TRACE(step);
        LineSplitter splitter(End, 16);
        QList<LineSplitter::Piece> got;
        for (int at = 0; at < stream.size(); at += step)
            got += splitter.feed(stream.mid(at, step));
        EXPECT_EQ(got, expected) << describe(got);
    }
}

// 1000 feeds of 1000 bytes with no End: every piece is a full 2048-byte cut, and less than 2048
// stays buffered after each feed. Integer division gives 1000000 / 2048 = 488 pieces, with 576
// bytes left.
TEST(RelayAgentLineSplitter, MemoryStaysBelowTheMaximumForAnEndlessLine)
{
    LineSplitter splitter(End, 2048);
    const QByteArray chunk = bytes(1000, 'x');
    int pieces = 0;
    for (int i = 0; i < 1000; ++i) {
        for (const LineSplitter::Piece &piece : splitter.feed(chunk)) {
            EXPECT_FALSE(piece.endOfLine);
            EXPECT_EQ(piece.text.size(), 2048);
            ++pieces;
        }
        ASSERT_LT(splitter.buffered(), 2048);
    }
    EXPECT_EQ(pieces, 1000 * 1000 / 2048);
}

}
