#include "command/CommandStream.h"

#include "command/Scene.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace velk::command {

namespace {

// The live streams. Words about a gesture are made on the GUI thread while the streaming server's thread may
// not touch these, but a lock costs nothing beside a command.
struct Streams {
    std::mutex mutex;
    std::map<CommandStream::Id, CommandStream::Description> live;
    std::atomic<CommandStream::Id> lastId { CommandStream::kInterface };
};

Streams& AllStreams()
{
    static Streams gStreams;
    return gStreams;
}

thread_local CommandStream::Id tCurrent = CommandStream::kInterface;

} // namespace

CommandStream::CommandStream(Kind kind, std::string name)
    : m_Id(AllStreams().lastId.fetch_add(1) + 1)
{
    Streams& streams = AllStreams();
    std::lock_guard<std::mutex> lock(streams.mutex);
    streams.live[m_Id] = Description { kind, std::move(name) };
}

CommandStream::~CommandStream()
{
    Streams& streams = AllStreams();
    std::lock_guard<std::mutex> lock(streams.mutex);
    streams.live.erase(m_Id);
}

bool CommandStream::End(const char* when) const
{
    return Scene::EndGestureOf(m_Id, when);
}

CommandStream::Scope::Scope(const CommandStream& stream)
    : m_Previous(std::exchange(tCurrent, stream.GetId()))
{
}

CommandStream::Scope::~Scope()
{
    tCurrent = m_Previous;
}

CommandStream::Id CommandStream::Current()
{
    return tCurrent;
}

CommandStream::Description CommandStream::Describe(Id id)
{
    Streams& streams = AllStreams();
    std::lock_guard<std::mutex> lock(streams.mutex);
    const auto found = streams.live.find(id);
    return found != streams.live.end() ? found->second : Description {};
}

} // namespace velk::command
