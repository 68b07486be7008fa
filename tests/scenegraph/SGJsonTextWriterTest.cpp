/*
 * Checks that SGJsonTextWriter produces the same text as Qt's compact JSON writer, using Qt's own
 * output as the reference. Fixed tables cover awkward numbers, strings and nested values, and a
 * large random run covers doubles of all sizes. The last test covers the other way of taking the
 * text: instead of being collected by TakeText, it is handed to a callback in pieces, up to a
 * limit, and needs a final Flush.
 */
#include "scenegraph/SGJsonTextWriter.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace velk::scenegraph::test {
namespace {

// What Qt's compact writer makes of the value, without the array around it.
std::string QtText(const QJsonValue& value)
{
    // A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped and
    // the two brackets are cut off again: 5 becomes [5] and then 5.
    const QByteArray text = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2).toStdString();
}

std::string WriterText(const QJsonValue& value)
{
    SGJsonTextWriter writer;
    writer.Value(value);
    return writer.TakeText().toStdString();
}

// Goes straight to Number, whereas WriterText reaches numbers through Value. The tests compare
// both, so the two ways in cannot drift apart.
std::string NumberText(double value)
{
    SGJsonTextWriter writer;
    writer.Number(value);
    return writer.TakeText().toStdString();
}

TEST(SGJsonTextWriterTest, AwkwardDoublesAreWrittenAsQtWritesThem)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Two rows fix where the notation changes. 456506136145782900000 and 4.565061361457829e+20
    // both take 21 characters, and plain digits win the tie. For 7.089254342288015e+21 plain
    // digits would take 22, so the exponent form is used. Length does not decide everything: 1e15
    // is written out in full. Negative zero loses its sign, and NaN and the infinities become null
    // because JSON has no number for them.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        { 0.1, "0.1" },
        { 1e-300, "1e-300" },
        { 1e21, "1e+21" },
        { 1e20, "1e+20" },
        { -0.0, "0" },
        { 123456789012345678.0, "123456789012345680" },
        { 9007199254740993.0, "9007199254740992" },
        { 9223372036854775808.0, "9223372036854776000" },
        { -9223372036854775808.0, "-9223372036854776000" },
        { 1e15, "1000000000000000" },
        { 18446744073709549568.0, "18446744073709550000" },
        { 18446744073709551616.0, "18446744073709552000" },
        { 36893488147419103232.0, "36893488147419103000" },
        { 1e22, "1e+22" },
        { 1.7976931348623157e308, "1.7976931348623157e+308" },
        { 5e-324, "5e-324" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { -2.5, "-2.5" },
        { 4.565061361457829e+20, "456506136145782900000" },
        { 7.089254342288015e+21, "7.089254342288015e+21" },
        { 1.5e300, "1.5e+300" },
        { std::nan(""), "null" },
        { infinity, "null" },
        { -infinity, "null" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        // Qt is held to the table too, so if its number format changes, this line fails and tells
        // that apart from a fault in the writer.
        EXPECT_EQ(QtText(QJsonValue(entry.value)), entry.text);
        EXPECT_EQ(NumberText(entry.value), entry.text);
        EXPECT_EQ(WriterText(QJsonValue(entry.value)), entry.text);
    }
}

TEST(SGJsonTextWriterTest, DoublesOfEveryMagnitudeMatchQt)
{
    // The fixed seed repeats the same sequence on every run, so a reported mismatch can be
    // reproduced.
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> unit(-1000.0, 1000.0);
    int mismatches = 0;
    // Stops early once five mismatches are reported, so that a broken writer does not flood the
    // output. The count is tested between rounds, so the last round may add a few more.
    for (int i = 0; i < 200000 && mismatches < 5; ++i) {
        double bits = 0.0;
        const std::uint64_t word = random();
        // Copying the bytes turns a random word into a double with any sign and exponent,
        // including subnormals, infinities and NaN, which a uniform distribution would hardly ever
        // reach.
        std::memcpy(&bits, &word, sizeof(bits));
        // Besides raw bits, each round tries ordinary values, values scaled by 2^-80 to 2^79,
        // values rounded to three decimals, floats widened to double, and whole numbers scaled by
        // up to 2^59. These meet different paths: short decimals, long fractions and large
        // integers.
        const double values[] = { bits, unit(random), std::ldexp(unit(random), static_cast<int>(random() % 160) - 80),
            std::round(unit(random) * 1000.0) / 1000.0, static_cast<float>(unit(random)),
            std::round(std::ldexp(unit(random), static_cast<int>(random() % 60))) };
        for (const double value : values) {
            const std::string expected = QtText(QJsonValue(value));
            if (NumberText(value) != expected) {
                ADD_FAILURE() << "bits " << word << ": Qt writes " << expected << ", the writer " << NumberText(value);
                ++mismatches;
            }
        }
    }
}

TEST(SGJsonTextWriterTest, StringsAndTreesAreWrittenAsQtWritesThem)
{
    // The keys mix cases, an underscore and a non-ASCII letter, so the comparison also covers the
    // order in which members are written.
    QJsonObject object { { "b", 1 }, { "B", QJsonArray { true, false, QJsonValue() } }, { "_", 2.5 },
        { "\xc3\xa9", "x" } };
    const QJsonValue cases[] = {
        QJsonValue(QString::fromUtf8("plain")),
        QJsonValue(QString::fromUtf8("quote \" back \\ slash / tab \t nl \n cr \r bs \b ff \f")),
        QJsonValue(QString::fromUtf8("controls \x01 \x1f del \x7f")),
        QJsonValue(QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")),
        QJsonValue(QString(QChar(0xd800)) + QString(QChar(0xdfff)) + QStringLiteral("lone")),
        QJsonValue(static_cast<qint64>(9007199254740993LL)),
        QJsonValue(static_cast<qint64>(std::numeric_limits<qint64>::min())),
        QJsonValue(object),
        QJsonValue(QJsonArray { QJsonArray {}, QJsonObject {}, 1e-7, -3 }),
    };
    for (const QJsonValue& value : cases) {
        EXPECT_EQ(WriterText(value), QtText(value));
    }
    // Text held in standard strings is read as UTF-8 first: a broken sequence is written as Qt writes U+FFFD.
    for (const std::string& text : { std::string("ascii \"q\" \\ \x01"), std::string("caf\xc3\xa9"),
             std::string("broken \xff\xfe end"), std::string("nul\0inside", 10) }) {
        SGJsonTextWriter writer;
        // The last text is built with an explicit length of 10, since otherwise it would end at
        // its embedded NUL. String must write that character as Qt does instead of stopping there.
        writer.String(text);
        EXPECT_EQ(writer.TakeText().toStdString(), QtText(QJsonValue(QString::fromStdString(text))));
    }
}

// A text handed over in pieces stops at its limit however the writes fall across the pieces: writes that fit a
// piece's room are not counted one by one, and the count of what is left must not wrap once they pass the limit.
TEST(SGJsonTextWriterTest, ADrainedTextStopsAtItsLimitWhereverTheWritesFall)
{
    // The limit is not a multiple of the piece size: 10000 is two pieces of 4096 and 1808 more, so
    // it is reached in the middle of the third piece.
    constexpr std::size_t kLimit = 10000;
    constexpr std::size_t kPiece = 4096;
    struct Case {
        const char* name;
        std::size_t writeSize;
        std::size_t total;
        bool overflows;
    };
    // Seven divides neither 4096 nor 10000, so the short writes straddle both borders. Two writes
    // of 5000 fill the limit exactly, and the four after them are all past it. Reaching the limit
    // exactly is not an overflow; one byte more is.
    const Case cases[] = {
        { "bytes up to the limit", 1, kLimit, false },
        { "bytes past it", 1, kLimit + 1, true },
        { "short writes far past it", 7, 5 * kLimit, true },
        { "writes larger than a piece", 5000, 3 * kLimit, true },
        { "a write exactly at the limit", kLimit, kLimit, false },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::size_t drained = 0;
        SGJsonTextWriter writer;
        // The callback holds a reference to drained, so drained must outlive every call the writer
        // makes to it.
        writer.DrainInPieces(
            kPiece, [&drained](const char*, std::size_t size) { drained += size; }, kLimit);
        const std::string chunk(entry.writeSize, 'x');
        for (std::size_t written = 0; written < entry.total; written += entry.writeSize) {
            if (entry.writeSize == 1) {
                writer.Raw('x');
            } else {
                // The last write is cut to the total: 50000 bytes in sevens end with a write of 6.
                writer.Append(chunk.data(), std::min(entry.writeSize, entry.total - written));
            }
        }
        // Hands over the last, partly filled piece. Without it, drained would fall short of the
        // total in the cases that fit.
        writer.Flush();
        EXPECT_EQ(writer.Overflowed(), entry.overflows);
        EXPECT_LE(drained, kLimit);
        if (!entry.overflows) {
            EXPECT_EQ(drained, entry.total);
        }
    }
}

} // namespace
} // namespace velk::scenegraph::test
