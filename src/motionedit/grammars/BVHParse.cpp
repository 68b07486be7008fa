#include "motionedit/grammars/MocapParsing.h"

#include "BVHLexer.h"
#include "BVHParser.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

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
bool ReadNumber(const char*& p, const char* end, double& value)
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

// Reads the motion block from `p` to `end` the way the grammar's value loop would, when the block is rows of
// `channels` numbers each (blank lines allowed) up to the end of input, every number finite. False, having
// changed nothing outside `out`, on anything else.
bool ScanMotionRows(const char* p, const char* end, int channels, long long limit, ScannedValues& out)
{
    if (channels <= 0)
        return false;
    // Every row holds `channels` values and ends with a line feed or the input, so this bounds the storage
    // by what the file holds rather than by what its header announces.
    long long rows = 1;
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(end - q)))); ++q)
        ++rows;
    // A value and its separator take two bytes at least, which bounds it again however the rows are spread.
    const long long capacity = std::min({ limit, rows * channels, static_cast<long long>(end - p) / 2 + 1 });
    int inRow = 0;
    while (p < end) {
        const char c = *p;
        if (IsBlank(c)) {
            ++p;
            continue;
        }
        if (c == '\n') {
            if (inRow != 0 && inRow != channels)
                return false;
            inRow = 0;
            ++p;
            continue;
        }
        double value = 0.0;
        if (inRow == channels || out.count == INT_MAX || !ReadNumber(p, end, value))
            return false;
        if (out.count < limit) {
            // Storage comes with the first value to keep, as it does when the parser stores them.
            if (!out.values) {
                out.values = static_cast<double*>(std::malloc(static_cast<size_t>(capacity) * sizeof(double)));
                if (!out.values)
                    return false;
                out.capacity = capacity;
            }
            if (out.count >= out.capacity)
                return false;
            out.values[out.count] = value;
        }
        ++out.count;
        ++inRow;
    }
    return inRow == 0 || inRow == channels;
}

// Watches one parse: reads the motion block with ScanMotionRows when the generated parser reaches it cleanly,
// and notes the line of the first motion value that is not finite when the generated parser reads them.
class BVHParseTap {
public:
    explicit BVHParseTap(BVHMotionReading reading)
        : m_Reading(reading)
    {
        m_StreamTap.context = this;
        m_StreamTap.takeOver = &BVHParseTap::TakeOver;
        m_StreamTap.pulled = &BVHParseTap::Pulled;
    }

    void Attach(pANTLR3_INPUT_STREAM input, pBVHLexer, pBVHParser parser)
    {
        m_Input = input;
        m_Parser = parser;
    }
    const TokenStreamTap* StreamTap() const { return &m_StreamTap; }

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
        if (tap.m_Tried || tap.m_Reading != BVHMotionReading::Scanner || !data || !data->motionStarted)
            return false;
        tap.m_Tried = true;
        const pANTLR3_RECOGNIZER_SHARED_STATE state = tap.m_Parser->pParser->rec->state;
        if (state->errorCount != 0 || state->errorRecovery || state->failed || data->valueCount != 0)
            return false;
        const char* begin = static_cast<const char*>(tap.m_Input->data);
        const char* p = static_cast<const char*>(tap.m_Input->nextChar);
        const char* end = begin + tap.m_Input->sizeBuf;
        if (!begin || p < begin || p > end)
            return false;
        ScannedValues scanned;
        if (!ScanMotionRows(p, end, data->channelCount, data->valueLimit, scanned))
            return false;
        BVHDataAdoptValues(data, scanned.values, scanned.capacity, scanned.count);
        scanned.values = nullptr;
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

    BVHMotionReading m_Reading;
    TokenStreamTap m_StreamTap;
    pANTLR3_INPUT_STREAM m_Input = nullptr;
    pBVHParser m_Parser = nullptr;
    bool m_Tried = false;
    bool m_ValuesEnded = false;
};

} // namespace

BVHDataPtr ParseBVHFile(const std::string& path, BVHMotionReading reading)
{
    std::lock_guard<std::mutex> lock(gBVHParseMutex);
    BVHParseTap tap(reading);
    return ParseWithRecognizers<BVHTraits>(path, &tap);
}

} // namespace velk::motionedit
