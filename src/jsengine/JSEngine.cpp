#include "jsengine/JSEngine.h"

#include "command/CommandStream.h"
#include "command/logger/Logger.h"
#include "common/FatalCheck.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperNode.h"
#include "jsengine/JSWrapperScene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QJSEngine>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

namespace velk::jsengine {

namespace jsengine_host {
JSEngine* gInstance = nullptr;

void PublishOwned(QQmlContext* context, const char* name, QObject* object)
{
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    context->setContextProperty(QString::fromLatin1(name), object);
}
} // namespace jsengine_host

JSEngine* JSEngine::Create(QQmlEngine* qmlEngine)
{
    RegisterObjectListType();
    jsengine_host::gInstance = new JSEngine(qmlEngine);
    return jsengine_host::gInstance;
}

JSEngine* JSEngine::GetInstance()
{
    if (!jsengine_host::gInstance)
        VELK_FATAL("JSEngine singleton must be initialized prior to be used.");
    return jsengine_host::gInstance;
}

void JSEngine::Destroy()
{
    delete jsengine_host::gInstance;
    jsengine_host::gInstance = nullptr;
}

JSEngine::~JSEngine()
{
    // The QML engine that held these as context properties is gone; the script engine goes last, after the
    // application object it wrapped.
    delete m_PublishedCamera;
    delete m_ApplicationObject;
    delete m_ScriptEngine;
}

JSEngine::JSEngine(QQmlEngine* qmlEngine)
    : m_ScriptEngine(new QJSEngine())
    , m_QmlEngine(qmlEngine)
{
    // The QML engine is stored first: the scene object made by the application object publishes its outliner.
    m_ApplicationObject = new JSWrapperFenlo(this);
    m_ScriptEngine->globalObject().setProperty(
        QStringLiteral("quenvar"), m_ScriptEngine->newQObject(m_ApplicationObject));
    // newQObject hands the object to the script engine's collector unless it is marked as the program's.
    QQmlEngine::setObjectOwnership(m_ApplicationObject, QQmlEngine::CppOwnership);
}

void JSEngine::PublishContextProperties()
{
    QQmlContext* context = m_QmlEngine->rootContext();
    jsengine_host::PublishOwned(context, "quenvar", m_ApplicationObject);

    auto* scene = qobject_cast<JSWrapperScene*>(ObjectOf(m_ApplicationObject->getCurrentScene()));
    if (scene)
        scene->resetSceneViewerModel();
    jsengine_host::PublishOwned(context, "currentScene", scene);

    auto* camera = qobject_cast<JSWrapperNode*>(ObjectOf(scene ? scene->getDefaultCamera() : QVariant()));
    jsengine_host::PublishOwned(context, "defaultCamera", camera);
    // Nothing refers to the previous wrapper once the property has changed.
    if (m_PublishedCamera)
        m_PublishedCamera->deleteLater();
    m_PublishedCamera = camera;

    jsengine_host::PublishOwned(context, "globalSignals", GlobalSignals::GetInstance());
    context->setContextProperty(QStringLiteral("internalKeyframesModel"), QVariant::fromValue(QList<QObject*>()));
}

namespace {

// A run of a script is one stream of commands: a gesture it leaves open ends as it returns. A call made while a
// script runs (a JSON command it sends through the application object) is part of that script.
template <typename Run> QString RunAsScript(Run run)
{
    using command::CommandStream;
    if (CommandStream::Describe(CommandStream::Current()).kind == CommandStream::Kind::Script) {
        return run();
    }
    const CommandStream stream(CommandStream::Kind::Script);
    QString result;
    {
        const CommandStream::Scope scope(stream);
        result = run();
    }
    stream.End("when the script returned");
    return result;
}

} // namespace

namespace {

// A script's error as the user reads it: one that does not parse never ran, one thrown stopped it where it was.
void ReportScriptError(const QJSValue& error, const QString& file)
{
    const QString script = file.isEmpty() ? QStringLiteral("The script") : QStringLiteral("Script ") + file;
    const int line = error.property(QStringLiteral("lineNumber")).toInt();
    const bool parsed = error.errorType() != QJSValue::SyntaxError;
    const QString what = parsed ? QStringLiteral("%1 stopped at line %2: %3.")
                                : QStringLiteral("%1 could not be run: %3, at line %2.");
    command::gLogger.Report(what.arg(script, QString::number(line), error.toString()),
        QStringLiteral("Please correct the script, then run it again."), command::Logger::Error);
}

} // namespace

QString JSEngine::ExecuteJSScript(const QString& script, const QString& file)
{
    QJSValue value;
    const QString result = RunAsScript([this, &script, &value] {
        value = m_ScriptEngine->evaluate(script, QString(), 1);
        return value.toString();
    });
    command::gLogger.Report(QStringLiteral("Executing JS Script"), QStringLiteral("// Script Result: ") + result, 1);
    if (value.isError()) {
        ReportScriptError(value, file);
    }
    return result;
}

namespace {

// The scripting window shows each command the interface ran in both of its languages, so the user can replay
// it: the JSON text as the JSON column takes it, and the same text run from JavaScript.
void AppendToScriptLogs(const QString& objectWord, const QString& commandName, const QMap<QString, QString>& parameters,
    const QString& response)
{
    const QJsonObject text = jsonengine::CommandJson(objectWord, commandName, parameters);
    const QString json = QString::fromUtf8(QJsonDocument(text).toJson(QJsonDocument::Compact));
    // A JSON string literal is a valid JavaScript string literal, quotes and escapes included.
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray { json }).toJson(QJsonDocument::Compact));
    const QString js = QStringLiteral("quenvar.executeJsonCommand(") + quoted.mid(1, quoted.size() - 2)
        + QStringLiteral("); // Result: ") + QString(response).replace(QLatin1Char('\n'), QLatin1Char(' '))
        + QLatin1Char('\n');
    emit command::gLogger.LogTextAppended(QVariant(js), QVariant(json + QLatin1Char('\n')));
}

} // namespace

QString JSEngine::ExecuteWrapperCommand(
    const QString& objectWord, const QString& commandName, const std::map<QString, QString>& parameters)
{
    QString description = objectWord + QLatin1Char('.') + commandName + QLatin1Char(' ');
    QMap<QString, QString> map;
    for (const auto& [key, value] : parameters) {
        description += key + QLatin1Char(':') + value + QLatin1Char(' ');
        map.insert(key, value);
    }
    // Every command leaves its lines, each drag step too: the log is the one record of what the user ran.
    command::gLogger.WriteLogLine(QStringLiteral("Executing ") + description, 1);
    jsonengine::ExecutionStatus status;
    const QString response = jsonengine::ExecuteCommand(objectWord, commandName, map, status);
    if (command::gLogger.IsRecordedCommand(objectWord, commandName)) {
        command::gLogger.Report(
            QStringLiteral("Executed ") + description, QStringLiteral("// Result:  ") + response, 1);
        AppendToScriptLogs(objectWord, commandName, map, response);
    }
    command::gLogger.WriteLogLine(QStringLiteral("Executed ") + description, 1);
    return response;
}

QString JSEngine::ExecuteJsonCommand(const QString& jsonText)
{
    return RunAsScript([&jsonText] {
        jsonengine::ExecutionStatus status;
        return jsonengine::ExecuteJsonText(jsonText, status);
    });
}

QObject* ObjectOf(const QVariant& value)
{
    if (!value.isValid())
        return nullptr;
    if (QMetaType::typeFlags(value.userType()) & QMetaType::PointerToQObject)
        return *static_cast<QObject* const*>(value.constData());
    return value.value<QObject*>();
}

QString ForwardedNumber(double value)
{
    const QString shortText = QString::number(value, 'g', 6);
    if (shortText.toDouble() == value)
        return shortText;
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString UrlToLocalFile(const QUrl& url)
{
    if (!url.isValid())
        return QString();
    QUrl resolved = url;
    if (url.isRelative()) {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
        resolved = QUrl::fromLocalFile(folder).resolved(url);
    }
    return resolved.toLocalFile();
}

} // namespace velk::jsengine
