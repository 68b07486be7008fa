#pragma once

#include <QObject>
#include <QString>

#include <map>

class QJSEngine;
class QQmlEngine;
class QUrl;
class QVariant;
class QObject;

namespace velk::jsengine {

class JSWrapperFenlo;

// Joins the QML interface and user scripts to the JSON command engine. One per process, created by the entry
// point once and destroyed by the shell's shut-down after the QML engine: the application object and every
// wrapper keep a pointer to it until then.
class JSEngine {
public:
    static JSEngine* Create(QQmlEngine* qmlEngine);
    // A fatal check when Create has not run yet.
    static JSEngine* GetInstance();
    // Deletes the host with its script engine and the objects it published, for a process (a test program)
    // that must leave nothing allocated at exit. The QML engine it was made with must be deleted first.
    static void Destroy();

    explicit JSEngine(QQmlEngine* qmlEngine);
    ~JSEngine();

    // Sets "quenvar", "currentScene", "defaultCamera", "globalSignals" and "internalKeyframesModel" on the QML
    // engine's root context (again after the scene was replaced or extended) and rebuilds the outliner.
    void PublishContextProperties();

    QQmlEngine* GetQmlEngine() const { return m_QmlEngine; }
    JSWrapperFenlo* GetApplicationObject() const { return m_ApplicationObject; }

    // Evaluates a script with "quenvar" as its global; returns the result (or the thrown error) as text. A script
    // that does not parse, or throws an error, also tells the user where and why, naming `file` when it came from
    // one (the window's own script has none).
    QString ExecuteJSScript(const QString& script, const QString& file = QString());
    // How bridge objects run a JSON command: logged before and after, the response returned. Some bridge calls
    // go to the command layer directly or read the scene graph instead, and are not logged here.
    QString ExecuteWrapperCommand(
        const QString& objectWord, const QString& commandName, const std::map<QString, QString>& parameters);
    QString ExecuteJsonCommand(const QString& jsonText);

    JSEngine(const JSEngine&) = delete;
    JSEngine& operator=(const JSEngine&) = delete;

private:
    QJSEngine* m_ScriptEngine = nullptr;
    QQmlEngine* m_QmlEngine = nullptr;
    JSWrapperFenlo* m_ApplicationObject = nullptr;
    // The camera wrapper last published as "defaultCamera"; released once a new one replaces it.
    QObject* m_PublishedCamera = nullptr;
};

// A forwarded double: six significant digits when that text reads back as the same value, else the shortest
// text that does (six digits alone would send 1234567 as 1.23457e+06).
QString ForwardedNumber(double value);

// The object a variant from QML or from a wrapper holds, whatever pointer type it was stored as; null for
// anything else.
QObject* ObjectOf(const QVariant& value);

// A QML file URL as a local path; a relative URL is taken inside the application folder; invalid: empty.
QString UrlToLocalFile(const QUrl& url);

} // namespace velk::jsengine
