#include "motionedit/grammars/MocapParsing.h"

#include "motionedit/grammars/HugePages.h"

#include "BVHLexer.h"
#include "BVHParser.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace velk::motionedit {

namespace {

struct BVHTraits {
    using Lexer = pBVHLexer;
    using Parser = pBVHParser;
    using DataPtr = BVHDataPtr;
    static constexpr const char* kOpenFailure = "Unable to open file %s \n";
    static Lexer NewLexer(pANTLR3_INPUT_STREAM input) { return BVHLexerNew(input); }
    static Parser NewParser(pANTLR3_COMMON_TOKEN_STREAM tokens) { return BVHParserNew(tokens); }
    static BVHData* Start(Parser parser) { return parser->bvhFile(parser); }
};

// The generated BVH parser keeps its counters in process-wide variables.
std::mutex gBVHParseMutex;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

const char* SkipDigits(const char* p, const char* end)
{
    while (p < end && IsDigit(*p))
        ++p;
    return p;
}

// Reads the FLOAT token of the grammar that starts at `p` when it is followed by white space or the end of
// input and reads as a finite double, the value the grammar's conversion gives; false otherwise. A plain decimal
// of at most 15 digits is the quotient of two doubles that hold their values exactly, so one division rounds
// it as the full conversion would; other forms go through that conversion.
// Inlined into the scanner's loop, which calls it for every value of a take.
[[gnu::always_inline]] inline bool ReadNumber(const char*& p, const char* end, double& value)
{
    static constexpr double kPowersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
        1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    const char* const begin = p;
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (negative)
        ++q;
    unsigned long long mantissa = 0;
    int digits = 0;
    const char* const integer = q;
    for (; q < end && IsDigit(*q); ++q, ++digits)
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
    const bool hasInteger = q > integer;
    int decimals = 0;
    if (q < end && *q == '.') {
        const char* const fraction = ++q;
        for (; q < end && IsDigit(*q); ++q, ++digits, ++decimals)
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        if (!hasInteger && q == fraction)
            return false;
    } else if (!hasInteger) {
        return false;
    }
    bool plain = true;
    if (q < end && (*q == 'e' || *q == 'E')) {
        plain = false;
        ++q;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        const char* const exponent = q;
        q = SkipDigits(q, end);
        if (q == exponent)
            return false;
    }
    if (q < end && !IsBlank(*q) && *q != '\n')
        return false;
    if (plain && digits <= 15 && decimals <= 22) {
        const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[decimals];
        value = negative ? -magnitude : magnitude;
    } else {
        const std::from_chars_result read = std::from_chars(begin, q, value);
        if (read.ec != std::errc() || read.ptr != q || !std::isfinite(value))
            return false;
    }
    p = q;
    return true;
}

// Values that the scanner owns until it hands them to the record.
struct ScannedValues {
    double* values = nullptr;
    long long capacity = 0;
    long long count = 0;
    ~ScannedValues() { std::free(values); }
};

// Reads a motion block piece by piece the way the grammar's value loop would, when the block is rows of
// `channels` numbers each (blank lines allowed) up to the end of input, every number finite. A number cut by
// the end of a piece waits for the next one. False, at the first thing that is not, on anything else. The
// values of the announced frames go to a sink a block of whole rows at a time when one is given, otherwise to
// storage of its own.
class MotionRowScanner {
public:
    // `capacity` bounds the storage by what the file holds rather than by what its header announces.
    MotionRowScanner(int channels, long long limit, long long capacity, BVHRowSink* sink)
        : m_Channels(channels)
        , m_Limit(limit)
        , m_Capacity(std::min(limit, capacity))
        , m_Sink(sink)
    {
        if (m_Sink && m_Channels > 0) {
            // Rows go out a block at a time, small enough to stay in cache and on the heap's reused memory.
            m_BlockRows = std::max(1, kBlockValues / m_Channels);
            m_Block.resize(static_cast<size_t>(m_BlockRows) * static_cast<size_t>(m_Channels));
            m_Next = m_Block.data();
        }
    }

    bool Feed(const char* p, const char* end)
    {
        if (m_Channels <= 0)
            return false;
        if (!m_Pending.empty()) {
            // The rest of the number that the previous piece cut.
            const char* q = p;
            while (q < end && !IsBlank(*q) && *q != '\n')
                ++q;
            m_Pending.append(p, q);
            if (q == end)
                return true;
            if (!TakePending())
                return false;
            p = q;
        }
        while (p < end) {
            const char c = *p;
            if (IsBlank(c)) {
                ++p;
                continue;
            }
            if (c == '\n') {
                if (!EndRow())
                    return false;
                ++p;
                continue;
            }
            const char* q = p;
            double value = 0.0;
            if (ReadNumber(q, end, value) && q < end) {
                if (!Keep(value))
                    return false;
                p = q;
                continue;
            }
            // Either the piece cuts the number, which the next piece completes, or this is no number.
            q = p;
            while (q < end && !IsBlank(*q) && *q != '\n')
                ++q;
            if (q != end)
                return false;
            m_Pending.assign(p, q);
            return true;
        }
        return true;
    }

    // The end of input: the last number, and whether the last row is whole. The sink then has every row.
    bool Finish()
    {
        if (m_Channels <= 0 || (!m_Pending.empty() && !TakePending()))
            return false;
        if (m_InRow != 0 && m_InRow != m_Channels)
            return false;
        HandOverBlock();
        return true;
    }

    ScannedValues& Values() { return m_Values; }

private:
    bool EndRow()
    {
        if (m_InRow != 0 && m_InRow != m_Channels)
            return false;
        m_InRow = 0;
        return true;
    }

    bool TakePending()
    {
        const bool taken = Take(m_Pending.data(), m_Pending.data() + m_Pending.size());
        m_Pending.clear();
        return taken;
    }

    // One number, [begin, end) being the whole run of characters between separators.
    bool Take(const char* begin, const char* end)
    {
        double value = 0.0;
        const char* p = begin;
        return ReadNumber(p, end, value) && p == end && Keep(value);
    }

    bool Keep(double value)
    {
        if (m_InRow == m_Channels || m_Values.count == INT_MAX)
            return false;
        if (m_Sink) {
            if (m_Values.count < m_Limit) {
                *m_Next++ = value;
                if (m_InRow + 1 == m_Channels && ++m_InBlock == m_BlockRows)
                    HandOverBlock();
            }
        } else if (m_Values.count < m_Limit) {
            // Storage comes with the first value to keep, as it does when the parser stores them.
            if (!m_Values.values) {
                const size_t bytes = static_cast<size_t>(m_Capacity) * sizeof(double);
                m_Values.values = static_cast<double*>(std::malloc(bytes));
                if (!m_Values.values)
                    return false;
                PreferHugePages(m_Values.values, bytes);
                m_Values.capacity = m_Capacity;
            }
            if (m_Values.count >= m_Values.capacity)
                return false;
            m_Values.values[m_Values.count] = value;
        }
        ++m_Values.count;
        ++m_InRow;
        return true;
    }

    void HandOverBlock()
    {
        if (m_Sink && m_InBlock > 0) {
            m_Sink->Rows(m_FirstInBlock, m_InBlock, m_Block.data());
            m_FirstInBlock += m_InBlock;
            m_InBlock = 0;
            m_Next = m_Block.data();
        }
    }

    static constexpr int kBlockValues = 4096;

    int m_Channels;
    long long m_Limit;
    long long m_Capacity;
    BVHRowSink* m_Sink;
    int m_InRow = 0;
    std::string m_Pending;
    // The rows read for the sink and not yet handed over: m_InBlock of at most m_BlockRows.
    std::vector<double> m_Block;
    int m_BlockRows = 0;
    int m_InBlock = 0;
    double* m_Next = nullptr;
    long long m_FirstInBlock = 0;
    ScannedValues m_Values;
};

std::atomic<std::size_t> gChunkBytes { 64 * 1024 };

// Errors the recognizers meet while they read the head of a file alone; guarded by gBVHParseMutex.
int gHeadErrors = 0;

// Counts an error instead of printing it: the head alone may end where the whole file would not, and a head
// that gives an error gives way to the whole file's parse, which prints its own.
void CountHeadError(pANTLR3_BASE_RECOGNIZER, pANTLR3_UINT8*)
{
    ++gHeadErrors;
}

bool IsNameCharacter(char c)
{
    return IsDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the head of a file ends: after the line end that follows the first digit after the first word "Time",
// which closes the motion header ("Frame Time: 0.0083333") in every file written as the format shows it.
// 0 while `text` does not reach that far.
size_t HeadLength(const std::vector<char>& text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    static const char kWord[] = "Time";
    for (const char* p = begin; (p = std::search(p, end, kWord, kWord + 4)) != end; ++p) {
        const char* after = p + 4;
        if ((p > begin && IsNameCharacter(p[-1])) || (after < end && IsNameCharacter(*after)) || after == end)
            continue;
        const char* digit = std::find_if(after, end, IsDigit);
        const char* lineEnd = std::find(digit, end, '\n');
        return lineEnd == end ? 0 : static_cast<size_t>(lineEnd + 1 - begin);
    }
    return 0;
}

// Watches the generated parser: notes the line of the first motion value that is not finite, and over the head of
// a file, ends its input where the motion values start once it has matched everything before them cleanly.
class BVHParseTap {
public:
    explicit BVHParseTap(bool head)
    {
        m_StreamTap.context = this;
        m_StreamTap.takeOver = head ? &BVHParseTap::TakeOver : nullptr;
        m_StreamTap.pulled = &BVHParseTap::Pulled;
    }

    void Attach(pANTLR3_INPUT_STREAM input, pBVHLexer, pBVHParser parser)
    {
        m_Input = input;
        m_Parser = parser;
    }
    const TokenStreamTap* StreamTap() const { return &m_StreamTap; }
    // Offset in the input where the motion values start; -1 when the parser did not reach them cleanly.
    long long ValuesOffset() const { return m_ValuesOffset; }

private:
    BVHData* Record() const
    {
        return m_Parser && m_Parser->pBVHParser_bvhFileTop ? m_Parser->pBVHParser_bvhFileTop->record : nullptr;
    }

    // Only the first look past the motion header, and only when nothing has gone wrong before it.
    static bool TakeOver(void* context)
    {
        auto& tap = *static_cast<BVHParseTap*>(context);
        BVHData* data = tap.Record();
        if (tap.m_Tried || !data || !data->motionStarted)
            return false;
        tap.m_Tried = true;
        const pANTLR3_RECOGNIZER_SHARED_STATE state = tap.m_Parser->pParser->rec->state;
        if (gHeadErrors != 0 || state->errorCount != 0 || state->errorRecovery || state->failed
            || data->valueCount != 0)
            return false;
        const char* begin = static_cast<const char*>(tap.m_Input->data);
        const char* p = static_cast<const char*>(tap.m_Input->nextChar);
        if (!begin || p < begin || p > begin + tap.m_Input->sizeBuf)
            return false;
        tap.m_ValuesOffset = p - begin;
        return true;
    }

    static void Pulled(void* context, const ANTLR3_COMMON_TOKEN& token)
    {
        auto& tap = *static_cast<BVHParseTap*>(context);
        BVHData* data = tap.Record();
        if (!data || !data->motionStarted || tap.m_ValuesEnded)
            return;
        if (token.type != FLOAT) {
            tap.m_ValuesEnded = true;
            return;
        }
        if (data->nonFiniteLine == 0 && !std::isfinite(VELK_TOKEN_DOUBLE(const_cast<pANTLR3_COMMON_TOKEN>(&token))))
            data->nonFiniteLine = static_cast<int>(std::min<ANTLR3_UINT32>(token.line, INT_MAX));
    }

    TokenStreamTap m_StreamTap;
    pANTLR3_INPUT_STREAM m_Input = nullptr;
    pBVHParser m_Parser = nullptr;
    bool m_Tried = false;
    bool m_ValuesEnded = false;
    long long m_ValuesOffset = -1;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The generated parser over the head of the file and the scanner over the rest, read in chunks. Null, having
// printed nothing, when the file is not one the two read as the generated parser alone would.
BVHDataPtr ParseHeadThenScan(const std::string& path, BVHRowSink* sink)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return nullptr;
    const long fileSize = std::ftell(file.get());
    // The runtime's input streams count their bytes in 32 bits.
    if (fileSize <= 0 || static_cast<unsigned long>(fileSize) > UINT32_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return nullptr;
    const size_t chunk = std::max<size_t>(gChunkBytes.load(), 1);
    const auto size = static_cast<size_t>(fileSize);

    std::vector<char> head;
    size_t headLength = 0;
    while (headLength == 0 && head.size() < size) {
        const size_t before = head.size();
        head.resize(std::min(size, before + chunk));
        if (std::fread(head.data() + before, 1, head.size() - before, file.get()) != head.size() - before)
            return nullptr;
        headLength = head.size() == size ? size : HeadLength(head);
    }

    gHeadErrors = 0;
    Recognizers<BVHTraits> recognizers;
    BVHParseTap tap(true);
    pANTLR3_INPUT_STREAM input = antlr3StringStreamNew(reinterpret_cast<pANTLR3_UINT8>(head.data()), ANTLR3_ENC_8BIT,
        static_cast<ANTLR3_UINT32>(headLength), reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>(path.c_str())));
    if (!input || recognizers.Build(input, tap.StreamTap()))
        return nullptr;
    recognizers.lexer->pLexer->rec->displayRecognitionError = &CountHeadError;
    recognizers.parser->pParser->rec->displayRecognitionError = &CountHeadError;
    tap.Attach(recognizers.input, recognizers.lexer, recognizers.parser);
    BVHDataPtr data(BVHTraits::Start(recognizers.parser));
    if (!data || gHeadErrors != 0 || recognizers.parser->pParser->rec->state->errorCount != 0 || tap.ValuesOffset() < 0)
        return nullptr;

    const size_t valuesStart = static_cast<size_t>(tap.ValuesOffset());
    // A value and its separator take two bytes at least, and so a row twice its channels.
    const auto bytesLeft = static_cast<long long>(size - valuesStart);
    const long long rowBound = data->channelCount > 0 ? bytesLeft / (2LL * data->channelCount) + 1 : 0;
    if (sink && (data->channelCount <= 0 || !sink->Begin(*data, rowBound)))
        sink = nullptr;
    // Tells the sink, when the scan ends without having read the block, that its rows are not the take's.
    struct SinkGuard {
        BVHRowSink* sink;
        ~SinkGuard()
        {
            if (sink)
                sink->Abandon();
        }
    } guard { sink };
    MotionRowScanner scanner(data->channelCount, data->valueLimit, bytesLeft / 2 + 1, sink);
    if (!scanner.Feed(head.data() + valuesStart, head.data() + head.size()))
        return nullptr;
    std::vector<char> piece(chunk);
    for (size_t read = 0; (read = std::fread(piece.data(), 1, piece.size(), file.get())) > 0;) {
        if (!scanner.Feed(piece.data(), piece.data() + read))
            return nullptr;
    }
    if (std::ferror(file.get()) || !scanner.Finish())
        return nullptr;
    ScannedValues& scanned = scanner.Values();
    if (sink) {
        BVHDataNoteStreamedValues(data.get(), scanned.count);
        guard.sink = nullptr;
    } else {
        BVHDataAdoptValues(data.get(), scanned.values, scanned.capacity, scanned.count);
        scanned.values = nullptr;
    }
    return data;
}

} // namespace

BVHDataPtr ParseBVHFile(const std::string& path, BVHMotionReading reading, BVHRowSink* sink)
{
    std::lock_guard<std::mutex> lock(gBVHParseMutex);
    if (reading == BVHMotionReading::Scanner) {
        if (BVHDataPtr data = ParseHeadThenScan(path, sink))
            return data;
    }
    BVHParseTap tap(false);
    return ParseWithRecognizers<BVHTraits>(path, &tap);
}

std::size_t SetBVHChunkBytes(std::size_t bytes)
{
    return gChunkBytes.exchange(bytes);
}

} // namespace velk::motionedit
