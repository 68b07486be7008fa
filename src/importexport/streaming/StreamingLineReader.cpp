/*
 * Cuts a peer's byte stream into lines, scanning each byte once even when a line arrives in
 * pieces. Append adds bytes, and TakeLine is then called until it returns false. Depth and string
 * state live in members, so a later call resumes at m_Scan.
 */
#include "importexport/streaming/StreamingLineReader.h"

namespace velk::importexport {

void StreamingLineReader::Append(const QByteArray& bytes)
{
    if (!m_Overflowed) {
        m_Bytes.append(bytes);
    }
}

void StreamingLineReader::StartLine()
{
    m_Kind = 0;
    m_Depth = 0;
    m_InString = false;
    m_Escaped = false;
}

QByteArray StreamingLineReader::CutLine(int end)
{
    // `end` is one past the line's last byte. An overlong line also sets m_Overflowed, which makes
    // TakeLine answer false.
    QByteArray line = m_Bytes.mid(m_Start, end - m_Start);
    m_Start = end;
    m_Scan = end;
    StartLine();
    if (line.size() > kMaxLineBytes) {
        m_Overflowed = true;
    }
    return line;
}

bool StreamingLineReader::TakeLine(QByteArray& line)
{
    if (m_Overflowed) {
        return false;
    }
    const int size = m_Bytes.size();
    // Zero means the line's first byte has not been seen yet.
    if (m_Kind == 0 && m_Start < size) {
        m_Kind = m_Bytes.at(m_Start);
    }
    const bool nested = m_Kind == '{' || m_Kind == '[';
    for (int i = m_Scan; i < size; ++i) {
        const char c = m_Bytes.at(i);
        if (c == '\n') {
            line = CutLine(i + 1);
            return !m_Overflowed;
        }
        if (!nested) {
            continue;
        }
        // Brackets inside a string must not count: in {"a":"}"} only the last brace closes the
        // object.
        if (m_InString) {
            if (m_Escaped) {
                m_Escaped = false;
            } else if (c == '\\') {
                m_Escaped = true;
            } else if (c == '"') {
                m_InString = false;
            }
            continue;
        }
        if (c == '"') {
            m_InString = true;
        } else if (c == '{' || c == '[') {
            ++m_Depth;
        } else if ((c == '}' || c == ']') && --m_Depth == 0) {
            // A bracketed line may go on with the next packet in the same write; it ends with the bytes held.
            if (m_Kind == '{' || i + 1 == size) {
                line = CutLine(i + 1);
                return !m_Overflowed;
            }
        }
    }
    m_Scan = size;
    if (size - m_Start > kMaxLineBytes) {
        m_Overflowed = true;
    }
    // The bytes already taken are dropped once they make up most of the buffer.
    if (m_Start > 0 && m_Start * 2 >= size) {
        m_Bytes.remove(0, m_Start);
        // The scan position moves with the bytes; otherwise it would point past the buffer's end.
        m_Scan -= m_Start;
        m_Start = 0;
    }
    return false;
}

} // namespace velk::importexport
