#include "renderer/assetwriter/EngineAssets.h"

#include <cstdio>

// Run by the build: writes the renderer's engine meshes, gizmo meshes and textures into the folder it is given.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Assets/Engine folder>\n", argv[0]);
        return 2;
    }
    QString error;
    if (!velk::renderer::WriteEngineAssets(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
