#pragma once

#include "jsonengine/CommandKinds.h"

#include <QObject>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velk::jsonengine {

// A command's parameters: key to text, both UTF-8. A parameter sent as anything but a JSON string is present
// with the empty text.
using Parameters = std::unordered_map<std::string, std::string>;
// Declared (name, type word) pairs; descriptive only, nothing reads them when a command runs.
using DeclaredParameters = std::vector<std::pair<std::string, std::string>>;

// The base of every JSON command class. A command keeps nothing between calls: Execute reads its parameter
// map, calls the command layer (which takes the scene mutex itself) and answers with a complete reply text.
class Callback : public QObject {
    Q_OBJECT

public:
    Callback(
        std::string objectWord, std::string commandName, DeclaredParameters declaredParameters, std::string returnType);

    std::string GetObjectWord() const { return m_ObjectWord; }
    std::string GetCommandName() const { return m_CommandName; }
    const DeclaredParameters& GetDeclaredParameters() const { return m_DeclaredParameters; }
    const std::string& GetReturnType() const { return m_ReturnType; }
    // Declared by the engine's table when the command is registered (CommandKinds.h).
    CommandKind GetKind() const { return m_Kind; }
    void SetKind(CommandKind kind) { m_Kind = kind; }

    virtual std::string Execute(const Parameters& parameters) = 0;

    // The reply under this command's own object word and name.
    std::string Reply(bool succeeded, const std::string& response) const;

private:
    std::string m_ObjectWord;
    std::string m_CommandName;
    DeclaredParameters m_DeclaredParameters;
    std::string m_ReturnType;
    CommandKind m_Kind = CommandKind::Change;
};

} // namespace velk::jsonengine
