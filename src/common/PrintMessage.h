#pragma once

namespace velk::common {

// Developer trace: formats printf-style and writes the text to the standard
// output when bit 0 of `level` is set (3 writes, 2 only formats). The text is cut
// to 2047 characters; no line end is added. Returns the number of characters
// formatted, or -1 when the text was cut. Safe to call from several threads: each
// call's text reaches the output whole.
int PrintMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

constexpr int kPrintMessageBufferSize = 2048;

} // namespace velk::common
