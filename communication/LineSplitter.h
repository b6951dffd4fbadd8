#pragma once

#include <QByteArray>
#include <QList>

// Cuts a byte stream into lines at one end byte. A line that reaches the
// maximum length without its end byte is handed out as an incomplete piece,
// and so is the rest of that line up to its end byte: the tail of a cut line
// is never mistaken for a line of its own. Memory stays below the maximum
// length whatever the peer sends.
class LineSplitter
{
public:
    struct Piece {
        QByteArray text; // without the end byte
        bool endOfLine; // false for an incomplete piece
        bool operator==(const Piece &other) const = default;
    };

    LineSplitter(char endByte, int maxLineLength);

    char endByte() const { return m_endByte; }
    int maxLineLength() const { return m_maxLineLength; }
    int buffered() const { return int(m_buffer.size()); }

    // Feeds received bytes and returns the pieces they complete, in order.
    QList<Piece> feed(const QByteArray &data);
    void reset();

private:
    void append(const char *begin, qsizetype length, QList<Piece> &pieces);

    char m_endByte;
    int m_maxLineLength;
    QByteArray m_buffer;
    bool m_inCutLine = false;
};
