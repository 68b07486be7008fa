/*
 * Runs the generated BVH lexer and parser over one file through the shared recognizer template,
 * one parse at a time, and returns the record they filled.
 */
#include "motionedit/MocapParsing.h"

#include "BVHLexer.h"
#include "BVHParser.h"

#include <mutex>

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

} // namespace

BVHDataPtr ParseBVHFile(const std::string& path)
{
    // Held until the result is ready, so a second thread waits here instead of disturbing the
    // counters of a parse in progress.
    std::lock_guard<std::mutex> lock(gBVHParseMutex);
    return ParseWithRecognizers<BVHTraits>(path);
}

} // namespace velk::motionedit
