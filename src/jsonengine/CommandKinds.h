#pragma once

#include <string>

namespace velk::jsonengine {

// What a registered command does to the scene. A query changes nothing (the scene, the selection, tool modes,
// the undo history, the playback state) and answers while a long operation lets events run; anything else is a
// change, refused whole while a long operation holds the scene. A command the table does not name is a change,
// so a new command stands back until someone declares it a query.
enum class CommandKind { Query, Change };

CommandKind DeclaredKind(const std::string& objectWord, const std::string& commandName);

// The declared queries, "object.command", for the tests that check each names a registered command.
const char* const* QueryCommandNames(int& count);

} // namespace velk::jsonengine
