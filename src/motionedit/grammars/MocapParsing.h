#pragma once

#include "motionedit/grammars/BVHData.h"
#include "motionedit/grammars/HTRData.h"
#include "motionedit/grammars/IncrementalTokenStream.h"

#include "common/PrintMessage.h"

#include <antlr3.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace velk::motionedit {

struct BVHDataDeleter {
    void operator()(BVHData* data) const { BVHDataFree(data); }
};
struct HTRDataDeleter {
    void operator()(HTRData* data) const { HTRDataFree(data); }
};
using BVHDataPtr = std::unique_ptr<BVHData, BVHDataDeleter>;
using HTRDataPtr = std::unique_ptr<HTRData, HTRDataDeleter>;

// How the numbers of a BVH motion block are read. The grammar is the authority: the scanner reads them only
// when the generated parser has matched everything before them without an error and the block holds
// nothing but rows of numbers, and it leaves any other file to the generated parser, so both ways give
// the same record and the same messages. The scanner reads the block from the file in bounded chunks, and
// the generated parser sees only the head of the file up to the line after the frame time.
enum class BVHMotionReading { Scanner, GrammarOnly };

// Bytes the scanner reads at a time; returns the previous value. Tests make it a few bytes to cross every
// boundary; 0 is taken as 1.
std::size_t SetBVHChunkBytes(std::size_t bytes);

// Takes the motion rows of a take as the scanner reads them, in place of the record's value table, so that a
// loader fills its own storage without a second copy of the whole motion. Rows reach it only while the scanner
// reads the block; a file left to the grammar comes back with its values in the record as usual.
class BVHRowSink {
public:
    virtual ~BVHRowSink() = default;
    // The hierarchy and the motion header have been read cleanly and at most `rowBound` rows can follow in the
    // file. False declines: the values then go to the record.
    virtual bool Begin(const BVHData& head, long long rowBound) = 0;
    // `count` whole rows of head.channelCount values each, the first being frame `first`, in file order and
    // below the announced frame count; surplus rows are only counted.
    virtual void Rows(long long first, long long count, const double* values) = 0;
    // The scanner stopped short of the end of the block: what Row gave is to be dropped.
    virtual void Abandon() = 0;
};

// Run the generated recognizers over a file. Null, after the reason has been printed, when a recognizer
// cannot be made or the parser reports syntax errors. With a sink that accepts them, scanned rows go to the sink
// and the record notes valuesStreamed instead of holding them.
BVHDataPtr ParseBVHFile(
    const std::string& path, BVHMotionReading reading = BVHMotionReading::Scanner, BVHRowSink* sink = nullptr);
HTRDataPtr ParseHTRFile(const std::string& path);

// A parse without a tap of its own.
struct NoRecognizerTap {
    template <typename Lexer, typename Parser> void Attach(pANTLR3_INPUT_STREAM, Lexer, Parser) { }
    const TokenStreamTap* StreamTap() const { return nullptr; }
};

// The input stream, lexer, token stream and parser of one parse, freed in reverse order of creation. Traits
// names the grammar's constructors, start rule and record; each grammar instantiates this in its own source
// file because the generated headers of two grammars cannot share one.
template <typename Traits> struct Recognizers {
    pANTLR3_INPUT_STREAM input = nullptr;
    typename Traits::Lexer lexer = nullptr;
    pANTLR3_COMMON_TOKEN_STREAM tokens = nullptr;
    typename Traits::Parser parser = nullptr;

    Recognizers() = default;
    Recognizers(const Recognizers&) = delete;
    Recognizers& operator=(const Recognizers&) = delete;
    ~Recognizers()
    {
        if (parser)
            parser->free(parser);
        if (tokens)
            tokens->free(tokens);
        if (lexer)
            lexer->free(lexer);
        if (input)
            input->close(input);
    }

    // Takes `source` and builds the lexer, the incremental token stream (watched by `tap` when given) and the
    // parser over it. Null when all exist, otherwise the message that says which could not be made.
    const char* Build(pANTLR3_INPUT_STREAM source, const TokenStreamTap* tap)
    {
        input = source;
        lexer = Traits::NewLexer(input);
        if (!lexer)
            return "Unable to create the lexer due to malloc() failure\n";
        tokens = antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, lexer->pLexer->rec->state->tokSource);
        if (!tokens || !MakeTokenStreamIncremental(tokens, lexer->pLexer->rec->state->tokFactory, tap))
            return "Out of memory trying to allocate token stream\n";
        parser = Traits::NewParser(tokens);
        if (!parser)
            return "Out of memory trying to allocate parser\n";
        return nullptr;
    }
};

// Runs the generated recognizers over a whole file. A tap, when given, meets the recognizers once they exist
// and then watches the tokens the parser pulls (TokenStreamTap).
template <typename Traits, typename Tap = NoRecognizerTap>
typename Traits::DataPtr ParseWithRecognizers(const std::string& path, Tap* tap = nullptr)
{
    Recognizers<Traits> recognizers;
    pANTLR3_INPUT_STREAM input
        = antlr3FileStreamNew(reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>(path.c_str())), ANTLR3_ENC_8BIT);
    if (!input) {
        std::fprintf(stderr, Traits::kOpenFailure, path.c_str());
        return nullptr;
    }
    if (const char* failure = recognizers.Build(input, tap ? tap->StreamTap() : nullptr)) {
        std::fprintf(stderr, "%s", failure);
        return nullptr;
    }
    if (tap)
        tap->Attach(recognizers.input, recognizers.lexer, recognizers.parser);
    typename Traits::DataPtr data(Traits::Start(recognizers.parser));
    const unsigned int errors = recognizers.parser->pParser->rec->state->errorCount;
    if (errors != 0) {
        common::PrintMessage(3, "The parser returned %u errors.\n", errors);
        return nullptr;
    }
    if (!data)
        std::fprintf(stderr, "Out of memory while reading %s\n", path.c_str());
    return data;
}

} // namespace velk::motionedit
