#pragma once

#include "scenegraph/LongOperations.h"

#include <string>

namespace velk::command {

// One source of the commands run on the GUI thread: the interface (its view, menus and panels), one run of a
// script (the Scripting Window's panes, a script file, the start-up script) or one streaming peer's connection.
// A gesture belongs to the stream whose start opened it (LongOperations::OpenGesture): the stream ends it when
// it goes (End), and a start from another stream ends it first (Scene::MakeWayForGesture), so that no gesture
// outlives its owner and holds every later save back. Commands run outside any Scope come from the interface.
class CommandStream {
public:
    using Id = scenegraph::LongOperations::Owner;
    enum class Kind { Interface, Script, Peer };
    static constexpr Id kInterface = 0;

    // `name` tells the user which one it is: a peer's address and port.
    explicit CommandStream(Kind kind, std::string name = {});
    // Forgets the stream; what it left open is ended by End, which its owner calls where it is safe to run
    // commands.
    ~CommandStream();
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    Id GetId() const { return m_Id; }

    // Ends the gesture this stream left open, if any, and tells the user; `when` finishes the sentence ("when
    // the script returned"). False when it had none open. Never with the scene mutex held.
    bool End(const char* when) const;

    // While it lives, the commands run on this thread come from the stream.
    class Scope {
    public:
        explicit Scope(const CommandStream& stream);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Id m_Previous;
    };

    static Id Current();

    // The stream as the words for the user name it: "the view", "the running script", "the streaming peer
    // 127.0.0.1:5000"; a stream that went is the interface's.
    struct Description {
        Kind kind = Kind::Interface;
        std::string name;
    };
    static Description Describe(Id id);

private:
    Id m_Id;
};

} // namespace velk::command
