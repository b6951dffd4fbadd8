/*
 * Cuts received bytes into lines at m_endByte, never holding more than m_maxLineLength bytes:
 * feed() finds each end byte, append() fills m_buffer and spills full chunks, and m_inCutLine
 * carries across calls whether the line being read was already cut.
 */
#include "LineSplitter.h"

#include <algorithm>

LineSplitter::LineSplitter(char endByte, int maxLineLength)
    : m_endByte(endByte)
    , m_maxLineLength(std::max(1, maxLineLength))
{
}

QList<LineSplitter::Piece> LineSplitter::feed(const QByteArray &data)
{
    QList<Piece> pieces;
    const char *pos = data.constData();
    const char *const end = pos + data.size();
    while (pos < end) {
        // Trace with end byte '\n' and maximum 4, feeding "abcdef\ngh\n": append spills {"abcd",
        // false} and keeps "ef"; the end byte gives {"ef", false}; then "gh" gives {"gh", true}. A
        // cut line that ends exactly at the cut adds no empty piece.
        const char *eol = std::find(pos, end, m_endByte);
        append(pos, eol - pos, pieces);
        if (eol == end)
            break;
        if (m_inCutLine) {
            if (!m_buffer.isEmpty())
                pieces.append({m_buffer, false});
            m_inCutLine = false;
        } else {
            pieces.append({m_buffer, true});
        }
        m_buffer.clear();
        pos = eol + 1;
    }
    return pieces;
}

void LineSplitter::append(const char *begin, qsizetype length, QList<Piece> &pieces)
{
    while (length > 0) {
        const qsizetype room = m_maxLineLength - m_buffer.size();
        const qsizetype take = std::min(room, length);
        m_buffer.append(begin, take);
        begin += take;
        length -= take;
        if (m_buffer.size() == m_maxLineLength) {
            pieces.append({m_buffer, false});
            m_buffer.clear();
            m_inCutLine = true;
        }
    }
}

void LineSplitter::reset()
{
    m_buffer.clear();
    m_inCutLine = false;
}
