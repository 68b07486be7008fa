#include "platform/reader/Conversation.h"

#include "platform/reader/KeptReader.h"
#include "platform/reader/ReaderText.h"
#include "platform/reader/wire/ReaderFrames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::platform::reader {

namespace {

using Clock = std::chrono::steady_clock;
using End = Outcome::End;

// How often the caller hears from a running conversation, whatever the reader does.
constexpr int kPollMilliseconds = 50;
// A streamed answer is read this much at a time.
constexpr std::uint64_t kStreamPiece = 16ull << 20;
constexpr std::uint64_t kMiB = 1024 * 1024;

// Every reader's failures, in the words that follow "<the file> could not be read: ".
constexpr const char* kNotUnderstood = "its reply was not understood";
constexpr const char* kWentOn = "its reply went on after its end";
constexpr const char* kUnreadable = "its reply could not be read";
constexpr const char* kNoRoom = "its reply is larger than the memory the program can take for it";

Outcome Failed(std::string why)
{
    return { End::Failed, 0, std::move(why), std::string() };
}

std::string Seconds(std::uint64_t milliseconds)
{
    return std::to_string((milliseconds + 999) / 1000) + " s";
}

} // namespace

char* Reply::Room(std::uint64_t)
{
    return nullptr;
}

Conversation::Conversation(const Setup& setup, KeptReader& kept, const std::function<bool()>& stopped)
    : m_Setup(setup)
    , m_Kept(kept)
    , m_StoppedElsewhere(stopped)
{
}

Outcome Conversation::Run(Reply& reply)
{
    if (::access(m_Setup.program.c_str(), X_OK) != 0) {
        return Failed("its reader is missing (" + m_Setup.program + ")");
    }
    std::string why;
    if (!HandOver(why)) {
        return Failed(why);
    }
    if (Receive(reply) && Whole() && m_End->role == FrameRule::Role::Answer) {
        const char* body = m_End->streamed ? m_Room : m_Body.data();
        const std::uint64_t length = m_End->streamed ? m_RoomLength : m_Body.size();
        if (!reply.Take(m_End->tag, body, length, *m_Child)) {
            // Ended here: a reader whose answer was not taken takes no other file.
            m_Child.reset();
            return { End::NotTaken, m_End->tag, std::string(), std::string() };
        }
        m_Child->ForgetLargeReply();
        m_Kept.Keep(std::move(m_Child));
        return { End::Answered, m_End->tag, std::string(), std::string() };
    }
    Finish();
    return Judge();
}

// Gives the request to the kept reader, or to a fresh one when none is kept, the kept one has gone, serves another
// program, view or memory, is spent, or does not take it.
bool Conversation::HandOver(std::string& why)
{
    const ReaderBudget& budget = m_Setup.budget;
    m_Child = m_Kept.Take();
    if (m_Child != nullptr && m_Child->Serves(m_Setup.program, m_Setup.view, budget.memoryBytes) && m_Child->Idle()
        && m_Child->ArmCpu(budget.cpuSeconds)) {
        m_Started = Clock::now();
        if (m_Child->Send(m_Setup.request, m_Setup.descriptor)) {
            return true;
        }
    }
    m_Child = ReaderChild::Start(
        m_Setup.program, m_Setup.view, budget.memoryBytes, budget.replyBytes, budget.cpuSeconds, why);
    if (m_Child == nullptr) {
        return false;
    }
    m_Started = Clock::now();
    // A fresh reader that cannot take its request has ended already: its end says why.
    m_Child->Send(m_Setup.request, m_Setup.descriptor);
    return true;
}

bool Conversation::Whole() const
{
    return m_End != nullptr && (!m_End->streamed || m_RoomFilled == m_RoomLength);
}

// Takes the reader's frames until its end is whole, its output ends, it is ended, or it says anything that is no
// reader's.
bool Conversation::Receive(Reply& reply)
{
    const auto deadline = m_Started + std::chrono::milliseconds(m_Setup.budget.wallMilliseconds);
    std::size_t parsed = 0;
    for (;;) {
        if (Stopped()) {
            m_Cancelled = true;
            Kill();
            return false;
        }
        if (Clock::now() >= deadline) {
            m_TimedOut = true;
            Kill();
            return false;
        }
        Report();
        // The error output is read as it comes, so that a reader that writes much there is never held by it.
        pollfd fds[2] = { { m_Child->Output(), POLLIN, 0 }, { m_Child->Errors(), POLLIN, 0 } };
        int ready = ::poll(fds, 2, kPollMilliseconds);
        if (ready > 0 && fds[1].revents != 0) {
            m_Child->ForwardErrors();
            ready = fds[0].revents != 0 ? ready : 0;
        }
        if (ready < 0 && errno != EINTR) {
            m_Garbled = kUnreadable;
            Kill();
            return false;
        }
        if (ready <= 0) {
            // A reader that has ended ends what it started, which could otherwise hold its output open.
            m_Child->Reap();
            continue;
        }
        // A streamed answer's bytes go straight into the room made for them; the short frames before it, and
        // anything that would follow it, through the small buffer.
        const bool intoRoom = m_Room != nullptr && m_RoomFilled < m_RoomLength;
        char chunk[64 * 1024];
        char* target = intoRoom ? m_Room + m_RoomFilled : chunk;
        const std::size_t want
            = intoRoom ? static_cast<std::size_t>(std::min(m_RoomLength - m_RoomFilled, kStreamPiece)) : sizeof(chunk);
        const ssize_t got = ::read(m_Child->Output(), target, want);
        if (got > 0 && intoRoom) {
            m_RoomFilled += static_cast<std::uint64_t>(got);
            if (Whole()) {
                return true;
            }
            continue;
        }
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            m_Garbled = kUnreadable;
            Kill();
            return false;
        }
        m_Buffer.append(chunk, static_cast<std::size_t>(got));
        if (!ParseFrames(reply, parsed)) {
            Kill();
            return false;
        }
        // Only an incomplete frame stays: a reader that talks without end does not grow the program.
        m_Buffer.erase(0, parsed);
        parsed = 0;
        if (Whole()) {
            if (!m_Buffer.empty()) {
                m_Garbled = kWentOn;
                Kill();
                return false;
            }
            return true;
        }
    }
}

const FrameRule* Conversation::RuleOf(char tag) const
{
    const FrameRule* end = m_Setup.rules + m_Setup.ruleCount;
    const FrameRule* rule = std::find_if(m_Setup.rules, end, [tag](const FrameRule& r) { return r.tag == tag; });
    return rule != end ? rule : nullptr;
}

// Walks the whole frames received so far, each held to its rule before anything is made for it; false when one is
// no reader's.
bool Conversation::ParseFrames(Reply& reply, std::size_t& at)
{
    while (m_Buffer.size() - at >= frames::kHeaderSize) {
        const char tag = m_Buffer[at];
        std::uint64_t length = 0;
        std::memcpy(&length, &m_Buffer[at + 1], sizeof(length));
        const FrameRule* rule = RuleOf(tag);
        if (rule == nullptr) {
            m_Garbled = kNotUnderstood;
            return false;
        }
        if (m_End != nullptr) {
            m_Garbled = kWentOn;
            return false;
        }
        if (length < rule->minLength || length > rule->maxLength) {
            m_Garbled = length > rule->maxLength && rule->tooLong != nullptr ? rule->tooLong : kNotUnderstood;
            return false;
        }
        if (rule->streamed) {
            // The answer gets room of its own, of the announced size, which the rest of it is read into.
            m_Room = reply.Room(length);
            if (m_Room == nullptr) {
                m_Garbled = kNoRoom;
                return false;
            }
            m_End = rule;
            m_RoomLength = length;
            at += frames::kHeaderSize;
            m_RoomFilled = std::min<std::uint64_t>(length, m_Buffer.size() - at);
            std::memcpy(m_Room, m_Buffer.data() + at, static_cast<std::size_t>(m_RoomFilled));
            at += static_cast<std::size_t>(m_RoomFilled);
            continue;
        }
        const std::size_t end = at + frames::kHeaderSize + static_cast<std::size_t>(length);
        if (m_Buffer.size() < end) {
            return true;
        }
        const char* body = &m_Buffer[at + frames::kHeaderSize];
        if (rule->role == FrameRule::Role::Progress) {
            double percent = 0.0;
            std::memcpy(&percent, body, sizeof(percent));
            m_Percent = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : m_Percent;
            m_Step.assign(body + sizeof(double), static_cast<std::size_t>(length) - sizeof(double));
        } else {
            m_End = rule;
            m_Body.assign(body, static_cast<std::size_t>(length));
        }
        at = end;
    }
    return true;
}

// At most once a poll period: a caller that repaints there must not slow the transfer.
void Conversation::Report()
{
    const auto now = Clock::now();
    if (m_Setup.progress && now - m_LastReport >= std::chrono::milliseconds(kPollMilliseconds)) {
        m_LastReport = now;
        m_Setup.progress(m_Percent, m_Step);
    }
}

bool Conversation::Stopped() const
{
    return (m_Setup.cancel && m_Setup.cancel()) || (m_StoppedElsewhere && m_StoppedElsewhere());
}

void Conversation::Kill()
{
    if (!m_Child->Reaped()) {
        m_KilledByUs = true;
        m_Child->Kill();
    }
}

// Waits for the reader's end; one that closed its output but lingers is still held to the budget.
void Conversation::Finish()
{
    m_Child->CloseInput();
    m_Child->CloseOutput();
    const auto deadline = m_Started + std::chrono::milliseconds(m_Setup.budget.wallMilliseconds);
    while (!m_Child->Reap()) {
        if (!m_Cancelled && !m_TimedOut) {
            if (Stopped()) {
                m_Cancelled = true;
                Kill();
            } else if (Clock::now() >= deadline) {
                m_TimedOut = true;
                Kill();
            }
        }
        Report();
        m_Child->ForwardErrors();
        ::poll(nullptr, 0, 5);
    }
}

Outcome Conversation::Judge() const
{
    const ReaderBudget& budget = m_Setup.budget;
    if (m_Cancelled) {
        return { End::Cancelled, 0, "its read was cancelled", std::string() };
    }
    if (m_TimedOut) {
        return Failed("its reader took longer than " + Seconds(budget.wallMilliseconds));
    }
    if (!m_Garbled.empty()) {
        return Failed(m_Garbled);
    }
    const int status = m_Child->Status();
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // A reader ended at its hard limit on processor time: the kernel's SIGKILL, not ours, after the time its
        // request was given.
        const rusage& usage = m_Child->Usage();
        const long long used = static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec;
        if (signal == SIGXCPU
            || (signal == SIGKILL && !m_KilledByUs && used >= static_cast<long long>(m_Child->CpuSoftLimit()))) {
            return Failed("its reader used more than " + std::to_string(budget.cpuSeconds) + " s of processor time");
        }
        return Failed("its reader stopped (signal " + std::to_string(signal) + ")");
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == frames::kExitOutOfMemory) {
        return Failed("its reader used more than " + std::to_string(budget.memoryBytes / kMiB) + " MB");
    }
    if (code == frames::kExitRefused && m_End != nullptr && m_End->role == FrameRule::Role::Refusal) {
        return { End::Refused, m_End->tag, ReaderText::Shown(m_Body), m_Body };
    }
    if (code == frames::kExitCouldNotStart) {
        return Failed("its reader could not start");
    }
    return Failed("its reader's reply was cut short (exit status " + std::to_string(code) + ")");
}

} // namespace velk::platform::reader
