/*
 * Picks the reader executable, hands requests to a Conversation along with the kept reader, and
 * can start that reader early. Requests, early starts and program changes share the one kept
 * reader, while stopping works through a counter that running conversations compare against.
 */
#include "platform/reader/ReaderClient.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace velk::platform::reader {

ReaderClient::ReaderClient(std::string programName, std::string buildPath, const IdleBudget& idle)
    : m_ProgramName(std::move(programName))
    , m_BuildPath(std::move(buildPath))
    , m_Kept(idle)
{
}

Outcome ReaderClient::Converse(Conversation::Setup setup, Reply& reply)
{
    setup.program = Program();
    // Taken before the conversation runs: if it reads 4, StopRunning makes it 5 and this request
    // sees a mismatch, while a later request captures 5 and runs on.
    const std::uint64_t generation = m_StopGeneration.load();
    const std::function<bool()> stopped = [this, generation] { return m_StopGeneration.load() != generation; };
    Conversation conversation(setup, m_Kept, stopped);
    return conversation.Run(reply);
}

void ReaderClient::StartAhead(const ReaderView& view, const ReaderBudget& budget)
{
    const std::string program = Program();
    if (m_Kept.Holds() || ::access(program.c_str(), X_OK) != 0) {
        return;
    }
    std::string why;
    std::unique_ptr<ReaderChild> child
        = ReaderChild::Start(program, view, budget.memoryBytes, budget.replyBytes, budget.cpuSeconds, why);
    // A failed start is dropped silently; `why` goes no further.
    if (child != nullptr) {
        m_Kept.Keep(std::move(child));
    }
}

void ReaderClient::EndKept()
{
    m_Kept.End();
}

void ReaderClient::StopRunning()
{
    m_StopGeneration.fetch_add(1);
}

void ReaderClient::SetProgram(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_ProgramMutex);
        m_Program = path;
    }
    // Outside the lock's scope, so Program() never waits on the mutex while a reader ends.
    EndKept();
}

std::string ReaderClient::Program() const
{
    {
        std::lock_guard<std::mutex> lock(m_ProgramMutex);
        if (!m_Program.empty()) {
            return m_Program;
        }
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string beside = self.parent_path().string() + "/" + m_ProgramName;
    const bool there = !error && ::access(beside.c_str(), X_OK) == 0;
    // The build path needs no check here; without one, `beside` is returned even if it cannot be
    // run.
    return there || m_BuildPath.empty() ? beside : m_BuildPath;
}

} // namespace velk::platform::reader
