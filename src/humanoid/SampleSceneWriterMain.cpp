#include "command/Command.h"
#include "command/logger/Logger.h"
#include "humanoid/Humanoid.h"
#include "scenegraph/SGUUID.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>

// Run by the build: writes the two sample character scenes into the folder it is given (the application
// folder's Data/Characters). The command layer's log goes to a temporary folder that goes with the run.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Data/Characters folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir log;
    if (!log.isValid()) {
        std::fprintf(stderr, "cannot make a temporary log folder\n");
        return 1;
    }
    velk::command::gLogger.SetLogFolder(log.path());
    velk::command::Command::InitializeOnce();

    // Each scene's identities come from a sequence of its own: a build writes the same files at every run, and
    // the two samples share none, so either can be merged into the other.
    const struct {
        velk::humanoid::Proportions proportions;
        const char* file;
        std::uint64_t identities;
    } scenes[] = {
        { velk::humanoid::Proportions::Qnvro(), "003_Qnvro.qnvr", 3 },
        { velk::humanoid::Proportions::Viza(), "004_Viza.qnvr", 4 },
    };
    for (const auto& scene : scenes) {
        const std::string path = QDir(folder).filePath(QString::fromLatin1(scene.file)).toStdString();
        std::string error;
        velk::scenegraph::SGUUID::SeedFreshIdentities(scene.identities);
        velk::humanoid::HumanoidOptions options;
        options.proportions = scene.proportions;
        if (!velk::humanoid::WriteHumanoidScene(options, path, &error)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    velk::command::gLogger.Close();
    return 0;
}
