#include "renderer/RendererState.h"

#include "command/CommandImpl.h"
#include "command/logger/Logger.h"

#include <QCoreApplication>

namespace velk::renderer {

int gWindowWidth = 640;
int gWindowHeight = 480;
float gPanelHeight = 0.0f;
int gSmallFontId = -1;
int gSelectionRectangle = 0;
bool gSelectionRectangleVisible = false;
int gSketchLine = 0;
int gDebugState = 0;

std::vector<ShapeInstance*> gShapeInstances;
std::vector<scene::Material*> gEngineMaterials;
std::map<std::string, int> gTextureCache;
std::vector<int> gCapturedFrames;
std::vector<ShapeInstance> gOpaqueMeshes;
std::vector<ShapeInstance> gTransparentMeshes;
std::vector<ShapeInstance> gSkinnedMeshes;

DisplayFlags gDisplayFlags;

std::array<std::array<float, 4>, 14> gPalette {};

std::array<float, 4> gDebugParams { 0.0f, 0.0f, 0.0f, 0.0f };

namespace {

std::string gApplicationFolder;

} // namespace

void WritePalette()
{
    gPalette = { { { 0.0f, 0.85f, 0.85f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { 0.94f, 0.4f, 0.13f, 1.0f },
        { 1.0f, 1.0f, 0.0f, 1.0f }, { 0.2f, 0.0f, 0.78f, 1.0f }, { 0.77f, 0.94f, 0.96f, 1.0f },
        { 0.4f, 0.4f, 0.4f, 1.0f }, { 0.25f, 0.25f, 0.25f, 1.0f }, { 0.04f, 1.0f, 0.33f, 1.0f },
        { 0.3f, 0.58f, 0.28f, 1.0f }, { 0.45f, 0.86f, 0.4f, 1.0f }, { 0.19f, 0.0f, 0.78f, 1.0f },
        { 1.0f, 0.25f, 0.25f, 1.0f }, { 0.7f, 0.0f, 1.0f, 1.0f } } };
}

void LogLine(const QString& text)
{
    command::gLogger.WriteLogLine(text, command::Logger::Log);
}

void SetApplicationFolder(const std::string& folder)
{
    gApplicationFolder = folder;
}

std::string ApplicationFolder()
{
    if (!gApplicationFolder.empty())
        return gApplicationFolder;
    return QCoreApplication::applicationDirPath().toStdString();
}

std::string AssetsPath()
{
    if (!gApplicationFolder.empty())
        return gApplicationFolder + "/Assets";
    return command::CommandImpl::GetAssetsPath().toStdString();
}

} // namespace velk::renderer
