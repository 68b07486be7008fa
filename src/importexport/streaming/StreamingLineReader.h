#pragma once

#include <QByteArray>

namespace velk::importexport {

// Keeps the bytes one streaming peer has sent and cuts them into complete lines. A line ends at "\n"; a line
// that begins with "{" also ends where its object closes, and one that begins with "[" where its last bracket
// closes at the end of the bytes held, so that a peer writing one packet per write without a line end is
// understood, while a packet split over two reads waits for its second half.
class StreamingLineReader {
public:
    // A line, complete or not, may not grow beyond this.
    static constexpr int kMaxLineBytes = 1 << 20;

    void Append(const QByteArray& bytes);
    // Takes the next complete line, line end included. False when none is complete yet, or when the reader
    // has overflowed.
    bool TakeLine(QByteArray& line);
    // A line is longer than kMaxLineBytes; the reader gives no more lines.
    bool HasOverflowed() const { return m_Overflowed; }
    int HeldBytes() const { return m_Bytes.size() - m_Start; }

private:
    void StartLine();
    QByteArray CutLine(int end);

    QByteArray m_Bytes;
    // The current line begins at m_Start; bytes before m_Scan have been looked at.
    int m_Start = 0;
    int m_Scan = 0;
    char m_Kind = 0;
    int m_Depth = 0;
    bool m_InString = false;
    bool m_Escaped = false;
    bool m_Overflowed = false;
};

} // namespace velk::importexport
