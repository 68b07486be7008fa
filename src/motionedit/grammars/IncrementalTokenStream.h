#pragma once

#include <antlr3.h>

namespace velk::motionedit {

// Turns a common token stream into one that pulls tokens from its source only as the parser looks ahead,
// keeps copies of just the tokens the parser can still reach (the look-ahead, the last few hundred consumed
// and any marked position), and hands the lexer's token pool back for reuse. A large motion block then costs a few
// pages instead of one pooled token per number. The stream is freed with its usual free operation.
// False, leaving the stream as it was, when the bookkeeping cannot be allocated.
// Optional calls into a grammar's driver as tokens are pulled from the lexer.
struct TokenStreamTap {
    void* context = nullptr;
    // Asked before a token is pulled from the lexer while the parser holds no token in look-ahead; true ends
    // the stream there, as if the input ended, because the driver has read the rest of the input itself.
    bool (*takeOver)(void* context) = nullptr;
    // Each token pulled from the lexer that reaches the parser.
    void (*pulled)(void* context, const ANTLR3_COMMON_TOKEN& token) = nullptr;
};

bool MakeTokenStreamIncremental(
    pANTLR3_COMMON_TOKEN_STREAM tokens, pANTLR3_TOKEN_FACTORY lexerTokenFactory, const TokenStreamTap* tap = nullptr);

} // namespace velk::motionedit
