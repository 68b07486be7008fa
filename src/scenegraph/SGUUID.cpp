#include "scenegraph/SGUUID.h"

#include <QUuid>

namespace velk::scenegraph {

SGUUID::SGUUID()
    : m_Text(36, '-')
{
    // Written digit by digit: every attribute of every new node takes one, and QUuid's own text went through
    // four temporary strings.
    static const char kDigits[] = "0123456789ABCDEF";
    const QUuid uuid = QUuid::createUuid();
    unsigned char bytes[16] = {
        static_cast<unsigned char>(uuid.data1 >> 24),
        static_cast<unsigned char>(uuid.data1 >> 16),
        static_cast<unsigned char>(uuid.data1 >> 8),
        static_cast<unsigned char>(uuid.data1),
        static_cast<unsigned char>(uuid.data2 >> 8),
        static_cast<unsigned char>(uuid.data2),
        static_cast<unsigned char>(uuid.data3 >> 8),
        static_cast<unsigned char>(uuid.data3),
    };
    for (int i = 0; i < 8; ++i) {
        bytes[8 + i] = uuid.data4[i];
    }
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes after the 4th, 6th, 8th and 10th bytes: groups of 8-4-4-4-12 digits.
        at += (i == 4 || i == 6 || i == 8 || i == 10) ? 1 : 0;
        m_Text[at++] = kDigits[bytes[i] >> 4];
        m_Text[at++] = kDigits[bytes[i] & 0x0F];
    }
}

SGUUID::SGUUID(const std::string& text)
    : m_Text(text)
{
}

} // namespace velk::scenegraph
