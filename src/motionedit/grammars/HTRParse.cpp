/*
 * Plugs the generated HTR lexer, parser and start rule into the shared ParseWithRecognizers
 * driver, which turns a path into an owned record or null.
 */
#include "motionedit/grammars/MocapParsing.h"

#include "HTRLexer.h"
#include "HTRParser.h"

namespace velk::motionedit {

namespace {

struct HTRTraits {
    using Lexer = pHTRLexer;
    using Parser = pHTRParser;
    using DataPtr = HTRDataPtr;
    // Used as a printf format with the path as its one argument.
    static constexpr const char* kOpenFailure = "Unable to open file %s due to malloc() failure\n";
    static Lexer NewLexer(pANTLR3_INPUT_STREAM input) { return HTRLexerNew(input); }
    static Parser NewParser(pANTLR3_COMMON_TOKEN_STREAM tokens) { return HTRParserNew(tokens); }
    static HTRData* Start(Parser parser) { return parser->htrFile(parser); }
};

} // namespace

HTRDataPtr ParseHTRFile(const std::string& path)
{
    return ParseWithRecognizers<HTRTraits>(path);
}

} // namespace velk::motionedit
