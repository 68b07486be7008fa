#pragma once

#include "platform/reader/ReaderBudget.h"
#include "platform/reader/ReaderChild.h"
#include "platform/reader/ReaderView.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velk::platform::reader {

class KeptReader;

// One frame a kind of reader may answer with, as its table lists it: every frame is checked against the table before
// anything is made for it.
struct FrameRule {
    enum class Role {
        // A percent (a double) and the step's text; any number of them come before the end.
        Progress,
        // The reader's refusal of the file, in its own words: the end.
        Refusal,
        // The answer: the end.
        Answer,
    };
    char tag;
    Role role;
    std::uint64_t minLength;
    std::uint64_t maxLength;
    // The body is read straight into memory the reply makes for it (Reply::Room), however long.
    bool streamed = false;
    // Why a longer frame is refused ("its reply is larger than 1 GiB"); null: it was not understood.
    const char* tooLong = nullptr;
};

// What a kind of reader makes of its answer.
class Reply {
public:
    virtual ~Reply() = default;
    // Room for a streamed answer of `length` bytes; null when none can be made for it.
    virtual char* Room(std::uint64_t length);
    // Takes the answer tagged `tag`, whole: its body is in Room for a streamed one. Called while the conversation
    // still holds the reader, so the memory it shares holds what the reader put there. False when it is no answer
    // the caller can use: the reader is ended, and the reply keeps why.
    virtual bool Take(char tag, const char* body, std::uint64_t length, ReaderChild& reader) = 0;
};

// How a conversation ended.
struct Outcome {
    enum class End {
        // The reply took the answer; the reader is kept for the next request.
        Answered,
        // The reply did not take the answer (Reply::Take said why).
        NotTaken,
        // The reader refused the file: `tag` is its refusal's, `text` its words, as shown (ReaderText).
        Refused,
        // The caller, or a stop of every running conversation, ended it.
        Cancelled,
        // The reader failed: `text` says why ("its reader stopped (signal 11)").
        Failed,
    };
    End end = End::Failed;
    char tag = 0;
    std::string text;
    // Refused: the reader's words as it sent them, for the program to act on (a path to look up), never to show.
    std::string words;
};

// One request to a reader and its answer: handed to the reader kept or to a fresh one, its frames taken under the
// wall-clock deadline and the caller's cancel, its end judged in the words every reader's failure takes.
class Conversation {
public:
    using Progress = std::function<void(double percent, const std::string& step)>;
    using Cancel = std::function<bool()>;

    struct Setup {
        std::string program;
        ReaderView view;
        ReaderBudget budget;
        // The request's whole frame, and the descriptor that travels with its first byte (-1: none).
        std::string request;
        int descriptor = -1;
        // The kind's answers.
        const FrameRule* rules = nullptr;
        std::size_t ruleCount = 0;
        // Called about ten times a second at least while it waits, on the calling thread.
        Progress progress;
        // Asked as often as progress; true ends the conversation.
        Cancel cancel;
    };

    Conversation(const Setup& setup, KeptReader& kept, const std::function<bool()>& stopped);
    Outcome Run(Reply& reply);

private:
    bool HandOver(std::string& why);
    bool Receive(Reply& reply);
    bool ParseFrames(Reply& reply, std::size_t& at);
    const FrameRule* RuleOf(char tag) const;
    void Report();
    bool Stopped() const;
    void Kill();
    void Finish();
    Outcome Judge() const;
    bool Whole() const;

    const Setup& m_Setup;
    KeptReader& m_Kept;
    const std::function<bool()>& m_StoppedElsewhere;
    std::unique_ptr<ReaderChild> m_Child;
    std::chrono::steady_clock::time_point m_Started;
    std::chrono::steady_clock::time_point m_LastReport;
    bool m_Cancelled = false;
    bool m_TimedOut = false;
    bool m_KilledByUs = false;
    std::string m_Buffer;
    double m_Percent = 0.0;
    std::string m_Step;
    // The end's frame, once it began: its rule, and for an answer its body.
    const FrameRule* m_End = nullptr;
    std::string m_Body;
    // A streamed answer: the memory its body goes to, its length and how much of it came.
    char* m_Room = nullptr;
    std::uint64_t m_RoomLength = 0;
    std::uint64_t m_RoomFilled = 0;
    std::string m_Garbled;
};

} // namespace velk::platform::reader
