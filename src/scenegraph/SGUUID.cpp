#include "scenegraph/SGUUID.h"

#include <QUuid>

namespace velk::scenegraph {

namespace {

// Every node and attribute is made with a fresh identity, hundreds of thousands of them when a scene opens:
// the text is written straight from the identity's fields, as QUuid::toString would write them in upper case.
std::string UpperCaseText(const QUuid& uuid)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(36, '-');
    std::size_t at = 0;
    const auto put = [&](unsigned value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            text[at++] = kDigits[(value >> shift) & 0xf];
        }
    };
    put(uuid.data1, 8);
    ++at;
    put(uuid.data2, 4);
    ++at;
    put(uuid.data3, 4);
    ++at;
    put(uuid.data4[0], 2);
    put(uuid.data4[1], 2);
    ++at;
    for (int i = 2; i < 8; ++i) {
        put(uuid.data4[i], 2);
    }
    return text;
}

} // namespace

SGUUID::SGUUID()
    : m_Text(UpperCaseText(QUuid::createUuid()))
{
}

SGUUID::SGUUID(const std::string& text)
    : m_Text(text)
{
}

} // namespace velk::scenegraph
