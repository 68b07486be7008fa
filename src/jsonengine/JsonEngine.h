#pragma once

#include "jsonengine/Callback.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk::jsonengine {

// What a text entry point tells its caller beside the response.
struct ExecutionStatus {
    // 1 (Log) when the text was executed, 3 (Error) when it was not.
    int level = 1;
    // The compact reply, or why nothing was executed.
    QString text;
};

// The command as JSON text takes it: {"object": ..., "command": ..., "parameters": {...}}.
QJsonObject CommandJson(
    const QString& objectWord, const QString& commandName, const QMap<QString, QString>& parameters);
// Runs the command (object word, command name, parameters) through ExecuteJsonText; returns the response.
QString ExecuteCommand(const QString& objectWord, const QString& commandName, const QMap<QString, QString>& parameters,
    ExecutionStatus& status);
// Runs a command given as JSON text and returns the reply's response, or the empty text when the text was not
// executed (it is not JSON, or the reply carries an "exception"). The first call creates the engine, and with
// it runs the command layer's one-time initialisation, before the text is looked at. GUI thread only.
QString ExecuteJsonText(const QString& jsonText, ExecutionStatus& status);

// The process-wide JSON command engine: the registry and one object of every command class, which it owns.
// Reached on the GUI thread only; it takes no lock (each command's command-layer call takes the scene mutex).
class JsonEngine {
public:
    // Created on the first call; the constructor registers every command, then runs the one-time initialisation.
    static JsonEngine* GetInstance();
    static void DestroyInstance();

    // The reply to the command given as compact JSON text (UTF-8). Throws nothing: a command that throws gets a
    // failed reply and an Error message.
    std::string Execute(const std::string& json);

    Callback* FindCallback(const std::string& objectWord, const std::string& commandName) const;
    // Enters the command under its own object word and name; the first registration of a pair stays.
    void RegisterCallback(Callback& callback);
    void RegisterAll();

    // Every command object the engine owns, in one fixed order.
    const std::vector<Callback*>& GetCallbacks() const { return m_Callbacks; }

    JsonEngine(const JsonEngine&) = delete;
    JsonEngine& operator=(const JsonEngine&) = delete;
    ~JsonEngine();

private:
    JsonEngine();

    // Execute's work; names the object word and the command as soon as they are read.
    std::string ExecuteParsed(const std::string& json, std::string& objectWord, std::string& commandName);

    std::map<std::string, std::map<std::string, Callback*>> m_Registry;
    std::vector<std::unique_ptr<Callback>> m_Owned;
    std::vector<Callback*> m_Callbacks;
};

} // namespace velk::jsonengine
