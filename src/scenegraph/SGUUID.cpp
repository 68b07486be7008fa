#include "scenegraph/SGUUID.h"

#include <QRandomGenerator>
#include <QUuid>

#include <random>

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

// The system's generator costs hundreds of nanoseconds a call, and an import makes millions of identities: each
// thread draws them from its own generator, seeded once from the system's.
QUuid RandomUuid()
{
    thread_local QRandomGenerator generator = [] {
        quint32 seed[std::mt19937::state_size];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator(seed);
    }();
    QUuid uuid;
    quint32 words[4];
    generator.fillRange(words);
    uuid.data1 = words[0];
    uuid.data2 = static_cast<ushort>(words[1] >> 16);
    uuid.data3 = static_cast<ushort>((words[1] & 0x0fffu) | 0x4000u);
    uuid.data4[0] = static_cast<uchar>(((words[2] >> 24) & 0x3fu) | 0x80u);
    for (int i = 1; i < 4; ++i) {
        uuid.data4[i] = static_cast<uchar>(words[2] >> (24 - 8 * i));
    }
    for (int i = 4; i < 8; ++i) {
        uuid.data4[i] = static_cast<uchar>(words[3] >> (56 - 8 * i));
    }
    return uuid;
}

} // namespace

SGUUID::SGUUID()
    : m_Text(UpperCaseText(RandomUuid()))
{
}

SGUUID::SGUUID(const std::string& text)
    : m_Text(text)
{
}

} // namespace velk::scenegraph
