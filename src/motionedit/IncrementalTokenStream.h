#pragma once

#include <antlr3.h>

namespace velk::motionedit {

// Turns a common token stream into one that pulls tokens from its source only as the parser looks ahead,
// keeps copies of just the tokens the parser can still reach (the look-ahead, the last few hundred consumed
// and any marked position), and hands the lexer's token pool back for reuse. A large motion block then costs a few
// pages instead of one pooled token per number. The stream is freed with its usual free operation.
// False, leaving the stream as it was, when the bookkeeping cannot be allocated.
bool MakeTokenStreamIncremental(pANTLR3_COMMON_TOKEN_STREAM tokens, pANTLR3_TOKEN_FACTORY lexerTokenFactory);

} // namespace velk::motionedit
