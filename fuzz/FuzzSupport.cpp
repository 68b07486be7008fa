/*
 * Gives the process one temporary folder, held in a function-local static, and points the home
 * variables at it. IsolateProcess fills in the path that the other functions read, so it has to
 * run first; the static's destructor deletes the folder at normal exit.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace velk::fuzz {

namespace fs = std::filesystem;

namespace {

struct Folder {
    std::string path;
    ~Folder()
    {
        std::error_code ignored;
        // An empty path means no folder was ever created.
        if (!path.empty()) {
            fs::remove_all(path, ignored);
        }
    }
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

} // namespace

void IsolateProcess()
{
    Folder& folder = TheFolder();
    // A repeated call keeps the first folder.
    if (!folder.path.empty()) {
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "quenvar-fuzz-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    folder.path = pattern;
    const std::pair<const char*, const char*> variables[] = { { "HOME", "" }, { "XDG_CONFIG_HOME", "/config" },
        { "XDG_DATA_HOME", "/data" }, { "XDG_CACHE_HOME", "/cache" }, { "XDG_STATE_HOME", "/state" } };
    for (const auto& [variable, sub] : variables) {
        const std::string path = folder.path + sub;
        fs::create_directories(path);
        ::setenv(variable, path.c_str(), 1);
    }
    ::setenv("LC_ALL", "C.UTF-8", 1);
}

const std::string& PrivateFolder()
{
    return TheFolder().path;
}

std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const std::string path = PrivateFolder() + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a reader opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void StartQuietQtApplication(int* argc, char*** argv)
{
    IsolateProcess();
    static QCoreApplication application(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace velk::fuzz
