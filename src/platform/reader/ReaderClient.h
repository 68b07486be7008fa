#pragma once

#include "platform/reader/Conversation.h"
#include "platform/reader/KeptReader.h"
#include "platform/reader/ReaderBudget.h"
#include "platform/reader/ReaderView.h"

#include <atomic>
#include <mutex>
#include <string>

namespace velk::platform::reader {

// One kind of reader program as the program uses it (the model reader, the image reader): which program runs, the
// reader kept between requests (KeptReader), and every conversation with one (Conversation): starting and confining
// it with its limits, handing it the request, taking its frames under its deadlines, and the words of its failures.
// The kind supplies only its request, the table of its answers and what its answer means. One object per kind lives
// as long as the program; requests may come from any thread, one at a time.
class ReaderClient {
public:
    // The reader is `programName` beside the running program, else `buildPath` (the build tree's, for a program run
    // from there) where there is one.
    ReaderClient(std::string programName, std::string buildPath, const IdleBudget& idle = IdleBudget());

    // One request and its answer; `setup.program` is the reader this client runs.
    Outcome Converse(Conversation::Setup setup, Reply& reply);
    // Starts a reader for `view` under `budget` to keep, when none is kept, so that the next request does not wait
    // for its start.
    void StartAhead(const ReaderView& view, const ReaderBudget& budget);
    // Ends the reader kept between requests, and removes its folder.
    void EndKept();
    // Ends every conversation running now, on any thread: each ends as cancelled. A reader kept stays.
    void StopRunning();

    // The reader program used from now on; empty restores the default. The kept reader ends.
    void SetProgram(const std::string& path);
    std::string Program() const;

private:
    const std::string m_ProgramName;
    const std::string m_BuildPath;
    mutable std::mutex m_ProgramMutex;
    std::string m_Program;
    KeptReader m_Kept;
    std::atomic<std::uint64_t> m_StopGeneration { 0 };
};

} // namespace velk::platform::reader
