#pragma once

#include "motionedit/grammars/BVHData.h"
#include "motionedit/grammars/HTRData.h"
#include "motionedit/grammars/IncrementalTokenStream.h"

#include "common/PrintMessage.h"

#include <antlr3.h>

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
// nothing but rows of numbers, and it leaves any other block to the generated parser, so both ways give
// the same record and the same messages.
enum class BVHMotionReading { Scanner, GrammarOnly };

// Run the generated recognizers over a file. Null, after the reason has been printed, when a recognizer
// cannot be made or the parser reports syntax errors.
BVHDataPtr ParseBVHFile(const std::string& path, BVHMotionReading reading = BVHMotionReading::Scanner);
HTRDataPtr ParseHTRFile(const std::string& path);

// A parse without a tap of its own.
struct NoRecognizerTap {
    template <typename Lexer, typename Parser> void Attach(pANTLR3_INPUT_STREAM, Lexer, Parser) { }
    const TokenStreamTap* StreamTap() const { return nullptr; }
};

// The file stream, lexer, token stream and parser of one parse, freed in reverse order of creation.
// Traits names the grammar's constructors, start rule and record; each grammar instantiates this in its
// own source file because the generated headers of two grammars cannot share one. A tap, when given, meets
// the recognizers once they exist and then watches the tokens the parser pulls (TokenStreamTap).
template <typename Traits, typename Tap = NoRecognizerTap>
typename Traits::DataPtr ParseWithRecognizers(const std::string& path, Tap* tap = nullptr)
{
    struct Recognizers {
        pANTLR3_INPUT_STREAM input = nullptr;
        typename Traits::Lexer lexer = nullptr;
        pANTLR3_COMMON_TOKEN_STREAM tokens = nullptr;
        typename Traits::Parser parser = nullptr;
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
    } recognizers;

    recognizers.input
        = antlr3FileStreamNew(reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>(path.c_str())), ANTLR3_ENC_8BIT);
    if (!recognizers.input) {
        std::fprintf(stderr, Traits::kOpenFailure, path.c_str());
        return nullptr;
    }
    recognizers.lexer = Traits::NewLexer(recognizers.input);
    if (!recognizers.lexer) {
        std::fprintf(stderr, "Unable to create the lexer due to malloc() failure\n");
        return nullptr;
    }
    recognizers.tokens
        = antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, recognizers.lexer->pLexer->rec->state->tokSource);
    if (!recognizers.tokens
        || !MakeTokenStreamIncremental(
            recognizers.tokens, recognizers.lexer->pLexer->rec->state->tokFactory, tap ? tap->StreamTap() : nullptr)) {
        std::fprintf(stderr, "Out of memory trying to allocate token stream\n");
        return nullptr;
    }
    recognizers.parser = Traits::NewParser(recognizers.tokens);
    if (!recognizers.parser) {
        std::fprintf(stderr, "Out of memory trying to allocate parser\n");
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
