/*
 * Turns a command written as JSON text into a call on the command object registered for it, and
 * the reply back into a status and a response. Control runs from ExecuteCommand through
 * ExecuteJsonText, which checks the syntax, to JsonEngine::Execute, which catches exceptions, and
 * ExecuteParsed, which finds the command, applies the rules for its kind and calls it. The engine
 * is a lazily built single instance whose constructor fills the registry, so a lookup through
 * GetInstance meets a complete one. Failures found by the engine travel as replies;
 * ExecuteJsonText translates them into an error level.
 */
#include "jsonengine/JsonEngine.h"

#include "command/Command.h"
#include "command/CommandRunner.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "jsonengine/CommandFamilies.h"
#include "jsonengine/ReplyForms.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <exception>
#include <memory>
#include <optional>

namespace velk::jsonengine {

namespace {

// Null before the first GetInstance and again after DestroyInstance, so a later GetInstance builds
// a new engine.
JsonEngine* gInstance = nullptr;

// The reply member whose mere presence, whatever its value, makes ExecuteJsonText report an error.
const QString kException = QStringLiteral("exception");

} // namespace

JsonEngine* JsonEngine::GetInstance()
{
    if (gInstance == nullptr) {
        // The pointer is set only once the constructor has returned. Code run from the constructor
        // must therefore not call GetInstance: it would still see null and start building another
        // engine. If the constructor throws, the pointer stays null and the next call tries again.
        gInstance = new JsonEngine();
    }
    return gInstance;
}

void JsonEngine::DestroyInstance()
{
    // Deleting null does nothing, so a call without an engine is harmless. Callback pointers
    // obtained from the engine dangle from here on, because it owns those objects.
    delete gInstance;
    gInstance = nullptr;
}

JsonEngine::JsonEngine()
{
    // m_Owned keeps the command objects alive; m_Callbacks and the registry only borrow raw
    // pointers to them. An object must therefore not be removed from m_Owned while the engine is
    // in use.
    AddEveryCommand(m_Owned);
    m_Callbacks.reserve(m_Owned.size());
    for (const std::unique_ptr<Callback>& callback : m_Owned) {
        m_Callbacks.push_back(callback.get());
    }
    // Has to follow the loop above: RegisterAll walks m_Callbacks and would register nothing while
    // that list is empty.
    RegisterAll();
    command::Command::InitializeOnce();
}

JsonEngine::~JsonEngine() = default;

void JsonEngine::RegisterAll()
{
    for (Callback* callback : m_Callbacks) {
        RegisterCallback(*callback);
    }
}

void JsonEngine::RegisterCallback(Callback& callback)
{
    // The kind must be set before the command can run, because ExecuteParsed reads it to choose
    // between the change gate and the query scope.
    callback.SetKind(DeclaredKind(callback.GetObjectWord(), callback.GetCommandName()));
    // The index creates the inner map at the first command of an object word; emplace leaves an
    // existing entry alone.
    m_Registry[callback.GetObjectWord()].emplace(callback.GetCommandName(), &callback);
}

Callback* JsonEngine::FindCallback(const std::string& objectWord, const std::string& commandName) const
{
    // Uses find at both levels rather than the index operator, so asking for an unknown word or
    // name adds no empty entry to the registry. The match is exact, including upper and lower
    // case.
    const auto word = m_Registry.find(objectWord);
    if (word == m_Registry.end()) {
        return nullptr;
    }
    const auto command = word->second.find(commandName);
    return command == word->second.end() ? nullptr : command->second;
}

std::string JsonEngine::Execute(const std::string& json)
{
    // Nothing may unwind into the caller's event loop (the interface, a script, a streaming peer): whatever a
    // command throws ends that command alone, with a failed reply and an Error the user sees. The scene mutex
    // is released by the unwinding itself.
    std::string objectWord = "unknown";
    std::string commandName = "unknown";
    std::string failure;
    try {
        // Both names go in by reference and are filled as they are read, so the message below can
        // tell how far the command got. A throw inside setName reports "node.setName stopped on an
        // unexpected failure", one before the object is read reports "unknown.unknown".
        return ExecuteParsed(json, objectWord, commandName);
    } catch (const std::exception& exception) {
        failure = exception.what();
    } catch (...) {
        failure = "unknown exception";
    }
    const std::string message = objectWord + "." + commandName + " stopped on an unexpected failure: " + failure;
    common::PrintMessage(3, "%s(%d): %s\n", __FILE__, __LINE__, message.c_str());
    command::gLogger.Report(QString::fromStdString(message),
        QStringLiteral("Please save the scene under a new name and check it before going on."), command::Logger::Error);
    return MakeReply(false, objectWord, commandName, message);
}

std::string JsonEngine::ExecuteParsed(const std::string& json, std::string& objectWord, std::string& commandName)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    // Text that does not parse gives a null document, and `[1]` gives an array; both fail this
    // test.
    if (!document.isObject()) {
        return MakeReply(false, "unknown", "unknown", "Json seems wrong");
    }
    const QJsonObject text = document.object();

    const QJsonValue objectValue = text.value(QStringLiteral("object"));
    if (objectValue.isUndefined() || objectValue.isNull()) {
        return MakeReply(false, "missing", "unknown", "object is missing");
    }
    // A value that is not a string reads as the empty word.
    objectWord = objectValue.toString().toStdString();

    const QJsonValue commandValue = text.value(QStringLiteral("command"));
    if (commandValue.isUndefined() || commandValue.isNull()) {
        return MakeReply(false, objectWord, "missing", "command is missing");
    }
    commandName = commandValue.toString().toStdString();

    Callback* callback = FindCallback(objectWord, commandName);
    if (callback == nullptr) {
        const std::string message = objectWord + "." + commandName + " is not registered";
        common::PrintMessage(3, "%s(%d): %s\n", __FILE__, __LINE__, message.c_str());
        return MakeReply(false, objectWord, commandName, message);
    }

    // Whatever sends it (the interface, a script, a peer), a changing command is refused whole while a long
    // operation lets events run: none of its steps may change the scene the operation holds.
    std::string reason;
    // The gate is asked only for a changing command, since && stops at the first test. It comes
    // before the parameters are read, so a refused command that also lacks a key reports the
    // refusal and not the key.
    if (callback->GetKind() == CommandKind::Change
        && command::CommandRunner::Ask(command::SceneImpl::Gate::Purpose::Change, &reason).Refused()) {
        return callback->Reply(false, reason);
    }

    Parameters parameters;
    // An absent "parameters", or one that is not an object, becomes an empty object. The command
    // still runs and reports its own missing keys.
    const QJsonObject given = text.value(QStringLiteral("parameters")).toObject();
    parameters.reserve(static_cast<std::size_t>(given.size()));
    for (auto it = given.begin(); it != given.end(); ++it) {
        // Only JSON strings keep their text: "space": "1" arrives as "1", but "space": 1 arrives
        // as a present key with an empty text. Senders must therefore quote numbers and booleans.
        parameters.emplace(it.key().toStdString(), it.value().toString().toStdString());
    }
    // A query answers from what the scene holds: nothing it reaches may change the scene or start a solve.
    std::optional<scenegraph::LongOperations::QueryScope> answering;
    if (callback->GetKind() == CommandKind::Query) {
        // The scope lives in the optional declared outside this block, so it lasts through the
        // Execute call below and closes when the function returns or throws. Declared inside the
        // block it would end before the query ran.
        answering.emplace(command::SceneImpl::OpenOperations());
    }
    return callback->Execute(parameters);
}

QJsonObject CommandJson(const QString& objectWord, const QString& commandName, const QMap<QString, QString>& parameters)
{
    QJsonObject given;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        // Values are inserted as strings, the only form from which ExecuteParsed takes a
        // parameter's text.
        given.insert(it.key(), it.value());
    }
    QJsonObject text;
    text.insert(QStringLiteral("object"), objectWord);
    text.insert(QStringLiteral("command"), commandName);
    text.insert(QStringLiteral("parameters"), given);
    return text;
}

QString ExecuteCommand(const QString& objectWord, const QString& commandName, const QMap<QString, QString>& parameters,
    ExecutionStatus& status)
{
    // Goes through text instead of calling the engine directly, so a command built in code meets
    // the same parsing, gate and status rules as one that arrives as JSON.
    const QJsonObject text = CommandJson(objectWord, commandName, parameters);
    return ExecuteJsonText(QString::fromUtf8(QJsonDocument(text).toJson(QJsonDocument::Indented)), status);
}

QString ExecuteJsonText(const QString& jsonText, ExecutionStatus& status)
{
    JsonEngine* engine = JsonEngine::GetInstance();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        status.level = 3;
        status.text = error.errorString() + QStringLiteral(" in ") + jsonText;
        return QString();
    }

    // Serialised again from the parsed document, so the engine receives compact UTF-8 whatever the
    // layout of the incoming text.
    const std::string reply = engine->Execute(document.toJson(QJsonDocument::Compact).toStdString());
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    if (answer.contains(kException)) {
        status.level = 3;
        status.text = answer.value(kException).toString();
        return QString();
    }
    // The status carries the entire reply while the return value is just its "response" member,
    // empty when that is not a string. An empty return is therefore no proof of failure; callers
    // must look at the level.
    status.level = 1;
    status.text = QString::fromStdString(reply);
    return answer.value(QStringLiteral("response")).toString();
}

} // namespace velk::jsonengine
