/*
 * Replaces the look-ahead, consume and mark operations of a common token stream with ones that
 * work on a sliding window of token copies. A look-ahead beyond the window makes Fetch pull from
 * the lexer and append; each consume moves the position on and lets Trim drop tokens from the
 * front. The shared state hangs from the common stream's super pointer, and positions are absolute
 * token indices, so they keep their meaning while the window slides.
 */
#include "motionedit/grammars/IncrementalTokenStream.h"

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

namespace velk::motionedit {

namespace {

// Pool tokens handed out between two resets of the lexer's factory; below one pool, so no new pool is made.
constexpr int kTokensPerFactoryReset = 512;
// Consumed tokens kept behind the current one: a rule's actions read the tokens it matched (eight at most
// in these grammars) after consuming them, and error recovery looks one back.
constexpr ANTLR3_MARKER kTokensKeptBehind = 256;

// Bookkeeping of one stream. `first` is the absolute index of the window's front token and `p`
// that of the next token to consume; with `first` at 100 and 50 tokens held, index 149 is the last
// one available.
struct IncrementalState {
    pANTLR3_TOKEN_SOURCE source = nullptr;
    pANTLR3_TOKEN_FACTORY factory = nullptr;
    ANTLR3_UINT32 channel = ANTLR3_TOKEN_DEFAULT_CHANNEL;
    // Copies of the tokens from absolute index `first` on; a deque keeps their addresses while it grows at
    // the back and shrinks at the front.
    std::deque<ANTLR3_COMMON_TOKEN> window;
    ANTLR3_MARKER first = 0;
    ANTLR3_MARKER p = 0;
    // Kept after the mark is released or rewound, since RewindLast returns to it.
    ANTLR3_MARKER lastMarker = 0;
    std::vector<ANTLR3_MARKER> marks;
    bool sawEof = false;
    int sinceReset = 0;
    void (*commonFree)(pANTLR3_COMMON_TOKEN_STREAM) = nullptr;
    TokenStreamTap tap;
};

// Follows the super pointers from the integer stream through the token stream and the common
// stream to the state stored there by MakeTokenStreamIncremental.
IncrementalState* StateOf(pANTLR3_INT_STREAM stream)
{
    auto tokenStream = static_cast<pANTLR3_TOKEN_STREAM>(stream->super);
    return static_cast<IncrementalState*>(static_cast<pANTLR3_COMMON_TOKEN_STREAM>(tokenStream->super)->super);
}

IncrementalState* StateOf(pANTLR3_TOKEN_STREAM stream)
{
    return static_cast<IncrementalState*>(static_cast<pANTLR3_COMMON_TOKEN_STREAM>(stream->super)->super);
}

ANTLR3_MARKER FetchedEnd(const IncrementalState& state)
{
    return state.first + static_cast<ANTLR3_MARKER>(state.window.size());
}

// Makes the token at absolute index `index` available; past the end of input that is the end-of-file token.
pANTLR3_COMMON_TOKEN Fetch(IncrementalState& state, ANTLR3_MARKER index)
{
    while (index >= FetchedEnd(state) && !state.sawEof) {
        ANTLR3_COMMON_TOKEN end;
        pANTLR3_COMMON_TOKEN token = nullptr;
        // Asked only when every pulled token has been consumed, so ending the stream here leaves
        // no token unread in the window. The end token is a local copy, and `token` points to it
        // until it is pushed below.
        if (state.tap.takeOver && state.p == FetchedEnd(state) && state.tap.takeOver(state.tap.context)) {
            end = state.source->eofToken;
            end.type = ANTLR3_TOKEN_EOF;
            token = &end;
        } else {
            token = state.source->nextToken(state.source);
        }
        if (!token)
            token = &state.source->eofToken;
        const bool eof = token->type == ANTLR3_TOKEN_EOF;
        // Tokens of other channels get no index and never enter the window, so looking ahead
        // counts only tokens the parser sees.
        if (!eof && token->channel != state.channel)
            continue;
        if (state.tap.pulled)
            state.tap.pulled(state.tap.context, *token);
        state.window.push_back(*token);
        // Renumbers the copy by its place in this stream: with `first` at 10 and three tokens
        // already held, the new one becomes 13.
        state.window.back().index = FetchedEnd(state) - 1;
        state.sawEof = eof;
        if (state.factory && ++state.sinceReset >= kTokensPerFactoryReset) {
            // Every pooled token has been copied out: the pool can be written over.
            state.factory->reset(state.factory);
            state.sinceReset = 0;
        }
    }
    if (state.window.empty())
        return nullptr;
    if (index >= FetchedEnd(state))
        return &state.window.back();
    return &state.window[static_cast<size_t>(index - state.first)];
}

// Drops tokens that are both far enough behind and not covered by a mark: at position 1000
// everything before 744 goes, but a mark at 600 keeps 600 onwards. One token always stays, so
// Fetch still has an end-of-file token to return.
void Trim(IncrementalState& state)
{
    // Marked positions stay until rewound or released.
    ANTLR3_MARKER keepFrom = state.p - kTokensKeptBehind;
    for (ANTLR3_MARKER mark : state.marks)
        keepFrom = std::min(keepFrom, mark);
    while (state.first < keepFrom && state.window.size() > 1) {
        state.window.pop_front();
        ++state.first;
    }
}

pANTLR3_COMMON_TOKEN LookToken(pANTLR3_TOKEN_STREAM stream, ANTLR3_INT32 k)
{
    IncrementalState& state = *StateOf(stream);
    if (k == 0)
        return nullptr;
    // There is no offset 0: at position 10, k = 1 is token 10, k = 2 is token 11 and k = -1 is
    // token 9, the last one consumed.
    const ANTLR3_MARKER index = k > 0 ? state.p + k - 1 : state.p + k;
    if (index < state.first)
        return nullptr;
    return Fetch(state, index);
}

pANTLR3_COMMON_TOKEN GetToken(pANTLR3_TOKEN_STREAM stream, ANTLR3_UINT32 i)
{
    IncrementalState& state = *StateOf(stream);
    const auto index = static_cast<ANTLR3_MARKER>(i);
    if (index < state.first || index >= FetchedEnd(state))
        return nullptr;
    return &state.window[static_cast<size_t>(index - state.first)];
}

ANTLR3_UINT32 LookType(pANTLR3_INT_STREAM stream, ANTLR3_INT32 i)
{
    pANTLR3_COMMON_TOKEN token = LookToken(static_cast<pANTLR3_TOKEN_STREAM>(stream->super), i);
    return token ? token->type : ANTLR3_TOKEN_INVALID;
}

void Consume(pANTLR3_INT_STREAM stream)
{
    IncrementalState& state = *StateOf(stream);
    // The look-ahead also pulls the token at `p` into the window before the position passes it.
    // The end-of-file token is not consumed, so `p` stays on it.
    if (LookType(stream, 1) != ANTLR3_TOKEN_EOF) {
        ++state.p;
        Trim(state);
    }
}

ANTLR3_MARKER Mark(pANTLR3_INT_STREAM stream)
{
    IncrementalState& state = *StateOf(stream);
    // The position itself serves as the marker. Nested marks at the same place are stored as
    // separate entries, each needing its own release.
    state.marks.push_back(state.p);
    state.lastMarker = state.p;
    return state.p;
}

void Release(pANTLR3_INT_STREAM stream, ANTLR3_MARKER marker)
{
    IncrementalState& state = *StateOf(stream);
    const auto found = std::find(state.marks.rbegin(), state.marks.rend(), marker);
    // Removes just the latest matching entry, so an outer mark at the same position still holds
    // its tokens. The next() before base() makes the forward iterator point at the element found,
    // not the one after it.
    if (found != state.marks.rend())
        state.marks.erase(std::next(found).base());
}

void Seek(pANTLR3_INT_STREAM stream, ANTLR3_MARKER index)
{
    IncrementalState& state = *StateOf(stream);
    // Tokens before `first` are gone, so the position cannot go back further than that.
    state.p = std::max(index, state.first);
}

void Rewind(pANTLR3_INT_STREAM stream, ANTLR3_MARKER marker)
{
    Seek(stream, marker);
    Release(stream, marker);
}

void RewindLast(pANTLR3_INT_STREAM stream)
{
    Seek(stream, StateOf(stream)->lastMarker);
}

ANTLR3_MARKER Index(pANTLR3_INT_STREAM stream)
{
    return StateOf(stream)->p;
}

ANTLR3_UINT32 Size(pANTLR3_INT_STREAM stream)
{
    // Counts the tokens pulled so far, including those already trimmed, not the tokens of the
    // whole input.
    return static_cast<ANTLR3_UINT32>(FetchedEnd(*StateOf(stream)));
}

void FreeStream(pANTLR3_COMMON_TOKEN_STREAM tokens)
{
    auto* state = static_cast<IncrementalState*>(tokens->super);
    tokens->super = nullptr;
    // Read out before the state that holds it is deleted.
    void (*commonFree)(pANTLR3_COMMON_TOKEN_STREAM) = state->commonFree;
    delete state;
    commonFree(tokens);
}

} // namespace

bool MakeTokenStreamIncremental(
    pANTLR3_COMMON_TOKEN_STREAM tokens, pANTLR3_TOKEN_FACTORY lexerTokenFactory, const TokenStreamTap* tap)
{
    auto* state = new (std::nothrow) IncrementalState();
    if (!state)
        return false;
    state->source = tokens->tstream->tokenSource;
    state->factory = lexerTokenFactory;
    state->channel = tokens->channel;
    // Saved before FreeStream takes its place below; FreeStream calls it to release the stream
    // itself.
    state->commonFree = tokens->free;
    // The tap is copied, so the caller's struct may go away after this call, but its context must
    // last as long as tokens are pulled.
    if (tap)
        state->tap = *tap;
    tokens->super = state;
    tokens->free = FreeStream;

    pANTLR3_TOKEN_STREAM tokenStream = tokens->tstream;
    tokenStream->_LT = LookToken;
    tokenStream->get = GetToken;
    pANTLR3_INT_STREAM intStream = tokenStream->istream;
    intStream->consume = Consume;
    intStream->_LA = LookType;
    intStream->mark = Mark;
    intStream->index = Index;
    intStream->rewind = Rewind;
    intStream->rewindLast = RewindLast;
    intStream->release = Release;
    intStream->seek = Seek;
    intStream->size = Size;
    return true;
}

} // namespace velk::motionedit
