// The motion block's row scanner, reading the file in chunks after the generated parser has read its head,
// against the generated parser alone: on every file and every chunk size, both ways give the same record, value
// for value, and print the same messages; and a loader's row sink receives exactly the values the record would
// hold, or is told to drop them when the file is left to the grammar.

#include "motionedit/MocapTestFiles.h"
#include "motionedit/grammars/MocapParsing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using velk::motionedit::BVHDataPtr;
using velk::motionedit::BVHMotionReading;
using velk::motionedit::ParseBVHFile;
using velk::motionedit::SetBVHChunkBytes;
using velk::test::kStandardBVH;
using velk::test::Replace;

namespace {

struct ParseOutcome {
    BVHDataPtr data;
    std::string out;
    std::string err;
};

// The runtime's error display shows where a token's text lies in memory, which differs from one read of a
// file to the next.
std::string WithoutAddresses(const std::string& messages)
{
    static const std::regex kAddresses("Start: -?[0-9]+-Stop: -?[0-9]+");
    return std::regex_replace(messages, kAddresses, "Start: _-Stop: _");
}

ParseOutcome ParseCapturing(
    const std::string& path, BVHMotionReading reading, velk::motionedit::BVHRowSink* sink = nullptr)
{
    ParseOutcome outcome;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    outcome.data = ParseBVHFile(path, reading, sink);
    outcome.out = WithoutAddresses(testing::internal::GetCapturedStdout());
    outcome.err = WithoutAddresses(testing::internal::GetCapturedStderr());
    return outcome;
}

// Keeps the rows it is given, as a loader fills its tracks.
class CollectingSink : public velk::motionedit::BVHRowSink {
public:
    bool Begin(const BVHData& head, long long rowBound) override
    {
        m_Began = true;
        m_Channels = head.channelCount;
        m_RowBound = rowBound;
        return true;
    }
    void Rows(long long first, long long count, const double* values) override
    {
        // Rows come in file order, none left out, and never beyond what the file can hold.
        EXPECT_EQ(first * m_Channels, static_cast<long long>(m_Values.size()));
        EXPECT_GT(count, 0);
        EXPECT_LE(first + count, m_RowBound);
        m_Values.insert(m_Values.end(), values, values + count * m_Channels);
    }
    void Abandon() override
    {
        m_Abandoned = true;
        m_Values.clear();
    }

    bool Began() const { return m_Began; }
    bool Abandoned() const { return m_Abandoned; }
    const std::vector<double>& Values() const { return m_Values; }

private:
    bool m_Began = false;
    bool m_Abandoned = false;
    long long m_Channels = 0;
    long long m_RowBound = 0;
    std::vector<double> m_Values;
};

// Every field a reader of the record can see, as text; doubles by their bits. The values come from `streamed`
// when given, for a record whose rows went to a sink.
std::string Describe(const BVHData* data, const std::vector<double>* streamed = nullptr)
{
    if (!data)
        return "no record";
    std::ostringstream text;
    const auto bits = [&text](double value) {
        unsigned long long word = 0;
        std::memcpy(&word, &value, sizeof(word));
        text << std::hex << word << std::dec << ' ';
    };
    text << "joints " << data->jointCount << " channels " << data->channelCount << " frames " << data->frameCount
         << " values " << data->valueCount << " failed " << data->allocationFailed << " motion " << data->motionStarted
         << " non-finite line " << data->nonFiniteLine << " frame time ";
    bits(data->secondsPerFrame);
    for (const BVHJoint* joint = data->firstJoint; joint; joint = joint->next) {
        text << "\njoint " << joint->id << ' ' << (joint->name ? joint->name : "(null)") << " parent "
             << (joint->parent ? joint->parent->id : -1) << " depth " << joint->depth << " children";
        for (int i = 0; i < joint->childCount; ++i)
            text << ' ' << joint->children[i]->id;
        text << " dropped " << joint->droppedChildren << '/' << joint->droppedChannels << " offset ";
        for (double value : joint->offset)
            bits(value);
        text << "channels";
        for (int i = 0; i < joint->channelCount; ++i)
            text << ' ' << joint->channels[i].index << ':' << joint->channels[i].type;
    }
    const long long stored = std::min<long long>(data->valueCount, data->valueLimit);
    const double* values = streamed ? (streamed->empty() ? nullptr : streamed->data()) : data->values;
    text << "\nstored " << stored << (values ? "" : " (no storage)") << '\n';
    if (streamed && static_cast<long long>(streamed->size()) != stored)
        text << "rows of " << streamed->size() << " values\n";
    for (long long i = 0; values && i < std::min<long long>(stored, streamed ? streamed->size() : stored); ++i)
        bits(values[i]);
    return text.str();
}

class BVHMotionScanner : public ::testing::Test {
protected:
    // Parses the file both ways and expects one outcome. Returns whether the scanner read the values.
    bool ExpectSameOutcome(const std::string& path, const std::string& what)
    {
        const ParseOutcome scanned = ParseCapturing(path, BVHMotionReading::Scanner);
        const ParseOutcome grammar = ParseCapturing(path, BVHMotionReading::GrammarOnly);
        EXPECT_EQ(Describe(scanned.data.get()), Describe(grammar.data.get())) << what;
        EXPECT_EQ(scanned.out, grammar.out) << what;
        EXPECT_EQ(scanned.err, grammar.err) << what;
        if (grammar.data) {
            EXPECT_EQ(grammar.data->valuesScanned, 0) << what;
        }
        CollectingSink sink;
        const ParseOutcome streamed = ParseCapturing(path, BVHMotionReading::Scanner, &sink);
        EXPECT_EQ(streamed.out, grammar.out) << what;
        EXPECT_EQ(streamed.err, grammar.err) << what;
        const bool wasScanned = scanned.data && scanned.data->valuesScanned;
        if (streamed.data && streamed.data->valuesStreamed) {
            EXPECT_TRUE(wasScanned) << what;
            EXPECT_FALSE(sink.Abandoned()) << what;
            EXPECT_EQ(Describe(streamed.data.get(), &sink.Values()), Describe(grammar.data.get())) << what;
        } else {
            EXPECT_FALSE(wasScanned) << what;
            EXPECT_TRUE(!sink.Began() || sink.Abandoned()) << what;
            EXPECT_EQ(Describe(streamed.data.get()), Describe(grammar.data.get())) << what;
        }
        return wasScanned;
    }

    bool ExpectSameOutcomeOfText(const std::string& text, const std::string& what)
    {
        return ExpectSameOutcome(velk::test::WriteTextFile(m_Dir, "motion.bvh", text), what);
    }

    std::string m_Dir = velk::test::MakeTempDir("bvh-scanner");
};

const std::string kHierarchy = std::string(kStandardBVH).substr(0, std::string(kStandardBVH).find("MOTION"));

std::string Take(const std::string& frames, const std::string& rows)
{
    return kHierarchy + "MOTION\nFrames: " + frames + "\nFrame Time: 0.0333333\n" + rows;
}

const char* const kRow1 = "1 2 3 10 20 30 40 50 60 70 80 90\n";
const char* const kRow2 = "4 5 6 11 21 31 41 51 61 71 81 91\n";

// Sets the bytes the scanner reads at a time for one test.
class ChunkBytesScope {
public:
    explicit ChunkBytesScope(std::size_t bytes)
        : m_Previous(SetBVHChunkBytes(bytes))
    {
    }
    ~ChunkBytesScope() { SetBVHChunkBytes(m_Previous); }

private:
    std::size_t m_Previous;
};

} // namespace

TEST_F(BVHMotionScanner, BrokenCorpusGivesTheSameRecordsAndMessages)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELK_MOTIONEDIT_TEST_DATA "/broken")) {
        if (entry.path().extension() == ".bvh") {
            ExpectSameOutcome(entry.path().string(), entry.path().filename().string());
            ++count;
        }
    }
    EXPECT_GE(count, 10);
}

TEST_F(BVHMotionScanner, EveryTruncationGivesTheSameRecordsAndMessages)
{
    const std::string text = kStandardBVH;
    // A head and block read five bytes at a time; the other tests read small files in one chunk.
    const ChunkBytesScope scope(5);
    int scanned = 0;
    for (std::string::size_type length = 0; length <= text.size(); ++length)
        scanned += ExpectSameOutcomeOfText(text.substr(0, length), "cut at " + std::to_string(length));
    // Cuts between whole rows, and inside the last row's white space, are read by the scanner.
    EXPECT_GT(scanned, 2);
}

TEST_F(BVHMotionScanner, RowsOfNumbersAreScannedAndAnythingElseIsLeftToTheGrammar)
{
    const struct {
        const char* what;
        std::string text;
        bool scanned;
    } cases[] = {
        { "standard take", kStandardBVH, true },
        { "no line end at the end", Take("2", std::string(kRow1) + "4 5 6 11 21 31 41 51 61 71 81 91"), true },
        { "carriage returns, tabs and blank lines",
            Take("2", "\r\n1\t2 3 10 20 30 40 50 60 70 80 90\r\n\n" + std::string(kRow2) + "\n \n"), true },
        { "number forms", Take("2", "1. .5 -2 1e3 -1.5E-2 2.5e+1 -.25 0.000 -0 7 8 9\n" + std::string(kRow2)), true },
        { "surplus whole frame", Take("1", std::string(kRow1) + kRow2), true },
        { "announced frames missing", Take("3", std::string(kRow1) + kRow2), true },
        { "no frames", Take("0", ""), true },
        { "no frames and surplus rows", Take("0", kRow1), true },
        { "negative frame count", Take("-5", kRow1), true },
        { "values on the frame time line",
            kHierarchy + "MOTION\nFrames: 1\nFrame Time: 0.04 1 2 3 10 20 30 40 50 60 70 80 90\n", true },
        { "short row", Take("2", std::string(kRow1) + "4 5 6\n11 21 31 41 51 61 71 81 91\n"), false },
        { "long row", Take("1", "1 2 3 10 20 30 40 50 60 70 80 90 100\n"), false },
        { "partial surplus frame", Take("2", std::string(kRow1) + kRow2 + "7 8\n"), false },
        { "words after the values", Take("2", std::string(kRow1) + kRow2 + "Take twelve 12 done\n"), false },
        { "word inside a row", Take("2", std::string(kRow1) + "4 5 6 11 x 31 41 51 61 71 81 91\n"), false },
        { "leading plus", Take("2", std::string(kRow1) + "+4 5 6 11 21 31 41 51 61 71 81 91\n"), false },
        { "two points", Take("2", std::string(kRow1) + "4 5.5.5 6 11 21 31 41 51 61 71 81 91\n"), false },
        { "exponent without digits", Take("2", std::string(kRow1) + "4 5e 6 11 21 31 41 51 61 71 81 91\n"), false },
        { "lone minus", Take("2", std::string(kRow1) + "4 - 6 11 21 31 41 51 61 71 81 91\n"), false },
        { "number glued to a word", Take("2", std::string(kRow1) + "4 5abc 6 11 21 31 41 51 61 71 81 91\n"), false },
        { "infinite value", Take("2", std::string(kRow1) + "4 1e400 6 11 21 31 41 51 61 71 81 91\n"), false },
        { "value below the smallest double", Take("2", std::string(kRow1) + "4 1e-400 6 11 21 31 41 51 61 71 81 91\n"),
            false },
        { "nul byte", Take("2", std::string(kRow1) + std::string("4 5 6 11 21 31 41 51 61 71 81\0 91\n", 34)), false },
        // The lexer reports the mark; a head that meets an error is left to the grammar.
        { "byte-order mark before the file", "\xEF\xBB\xBF" + std::string(kStandardBVH), false },
        { "syntax error in the hierarchy", Replace(kStandardBVH, "JOINT Chest", "JOINT Ch:est"), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpectSameOutcomeOfText(c.text, c.what), c.scanned) << c.what;
}

TEST_F(BVHMotionScanner, NonFiniteValueIsPlacedOnItsLine)
{
    const std::string text = Take("2", std::string(kRow1) + "\n4 5 6 11 21 31 41 51 61 71 81 -1e999\n");
    const BVHDataPtr data = ParseBVHFile(velk::test::WriteTextFile(m_Dir, "motion.bvh", text));
    ASSERT_TRUE(data);
    const int expectedLine = static_cast<int>(std::count(text.begin(), text.begin() + text.find("-1e999"), '\n')) + 1;
    EXPECT_EQ(data->nonFiniteLine, expectedLine);
    EXPECT_EQ(data->valueCount, 24);
}

TEST_F(BVHMotionScanner, LargeTakeIsScannedWithTheGrammarsValues)
{
    std::string rows;
    for (int frame = 0; frame < 500; ++frame) {
        for (int channel = 0; channel < 12; ++channel) {
            const double value = (frame * 12 + channel) * 0.0137 - 40.0;
            char text[32];
            std::snprintf(text, sizeof(text), channel ? " %.4f" : "%.4f", value);
            rows += text;
        }
        rows += '\n';
    }
    EXPECT_TRUE(ExpectSameOutcomeOfText(Take("500", rows), "500 frames"));
}

TEST_F(BVHMotionScanner, NumbersOfEveryWidthReadAsTheGrammarReadsThem)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> decimals(0, 19);
    std::uniform_int_distribution<int> magnitude(-8, 12);
    const char* const written[] = { "007.50", "-0.0", "-0", ".000001", "123456789012345.6", "9007199254740993",
        "0.30000000000000004", "1e-5", "2.5E+300", "-4.9e-324", "12345678901234567890123", "3.14159265358979323846" };
    std::string rows;
    for (int i = 0; i < 12; ++i)
        rows += std::string(written[i]) + (i == 11 ? "\n" : " ");
    for (int value = 12; value < 12 * 400; ++value) {
        char text[64];
        const double number = unit(random) * std::pow(10.0, magnitude(random));
        if (value % 7 == 0)
            std::snprintf(text, sizeof(text), "%.*e", decimals(random), number);
        else
            std::snprintf(text, sizeof(text), "%.*f", decimals(random), number);
        rows += std::string(text) + (value % 12 == 11 ? "\n" : " ");
    }
    EXPECT_TRUE(ExpectSameOutcomeOfText(Take("400", rows), "numbers of every width"));
}

// Chunks of a few bytes put a chunk boundary at every place of the file in turn: inside and between numbers,
// on line ends and in the header, which then spans several chunks.
TEST_F(BVHMotionScanner, EveryChunkBoundaryGivesTheGrammarsRecord)
{
    std::string rows;
    const char* const forms[] = { "-1.5E-2", "12345678901234567890123", ".5", "7", "0.000001", "-0", "2.5e+1",
        "3.14159265358979323846", "1.", "-42.125", "9007199254740993", "1e-5" };
    for (int frame = 0; frame < 3; ++frame) {
        for (int channel = 0; channel < 12; ++channel) {
            const char* separator = channel == 11 ? "\r\n" : channel % 4 == 0 ? "\t" : " ";
            rows += std::string(forms[(frame * 5 + channel) % 12]) + separator;
        }
        rows += frame == 1 ? "\n \n" : "";
    }
    const struct {
        const char* what;
        std::string text;
        bool scanned;
    } takes[] = {
        { "rows of every number form", Take("3", rows), true },
        { "values on the frame time line",
            kHierarchy + "MOTION\nFrames: 1\nFrame Time: 0.04 1 2 3 10 20 30 40 50 60 70 80 90", true },
        { "word in the last row", Take("3", rows + "1 2 3 4 5 6 7 8 9 10 11 x\n"), false },
        { "partial last row", Take("3", rows + "1 2 3"), false },
    };
    for (const auto& take : takes) {
        for (std::size_t bytes = 1; bytes <= 9; ++bytes) {
            ChunkBytesScope scope(bytes);
            EXPECT_EQ(ExpectSameOutcomeOfText(take.text, take.what), take.scanned)
                << take.what << ", chunks of " << bytes;
        }
    }
}
