#pragma once

/* Helpers for the actions of the generated motion-capture parsers: the text of a
 * token as a range of the 8-bit input, without building a runtime string. A token
 * that error recovery made up has no text in the input; it reads as empty. */

#include <antlr3.h>

#include "motionedit/grammars/BVHData.h"

static inline int VelkTokenHasText(pANTLR3_COMMON_TOKEN token)
{
    if (token == NULL || token->input == NULL || token->input->data == NULL) {
        return 0;
    }
    const ANTLR3_MARKER first = (ANTLR3_MARKER)token->input->data;
    const ANTLR3_MARKER last = first + (ANTLR3_MARKER)token->input->sizeBuf;
    return token->start >= first && token->stop >= token->start && token->stop < last;
}

#define VELK_TOKEN_BEGIN(token) (VelkTokenHasText(token) ? (const char*)(token)->start : "")
#define VELK_TOKEN_END(token) (VelkTokenHasText(token) ? (const char*)(token)->stop + 1 : "")
#define VELK_TOKEN_DOUBLE(token) VelkParseDouble(VELK_TOKEN_BEGIN(token), VELK_TOKEN_END(token))
#define VELK_TOKEN_INT_PREFIX(token) VelkParseIntPrefix(VELK_TOKEN_BEGIN(token), VELK_TOKEN_END(token))
