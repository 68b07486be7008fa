// A settings file's bytes as the sketch state's load reads them: the check made before QSettings opens the file,
// then, for what the check lets through, QSettings reading every key, which must neither throw nor exhaust the
// stack.

#include "FuzzSupport.h"

#include "command/SettingsFileCheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    velk::fuzz::StartQuietQtApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (!velk::command::SettingsFileCheck::CheckText(text).isEmpty()) {
        return 0;
    }
    // A file of its own for each input: QSettings keeps the files it read and would take a rewritten one of the
    // same size and time for the one it knows.
    static unsigned serial = 0;
    const QString path
        = QString::fromStdString(velk::fuzz::WriteInput(data, size, "settings-" + std::to_string(serial++) + ".conf"));
    {
        QSettings settings(path, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) {
            settings.value(key);
        }
    }
    QFile::remove(path);
    return 0;
}
