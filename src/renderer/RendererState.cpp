/*
 * Small operations on the state shared by the renderer's parts: selection lookup, the palette, the
 * renderer's own lines, folders and log lines. The folder functions use the folder given to the
 * renderer when there is one and otherwise ask the application.
 */
#include "renderer/RendererState.h"

#include "command/CommandImpl.h"
#include "command/logger/Logger.h"

#include <QCoreApplication>

#include <algorithm>

namespace velk::renderer {

bool RendererState::IsSelectedNode(const std::string& uuid) const
{
    return std::find(selectedNodes.begin(), selectedNodes.end(), uuid) != selectedNodes.end();
}

void RendererState::WritePalette()
{
    palette = { { { 0.0f, 0.85f, 0.85f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { 0.94f, 0.4f, 0.13f, 1.0f },
        { 1.0f, 1.0f, 0.0f, 1.0f }, { 0.2f, 0.0f, 0.78f, 1.0f }, { 0.77f, 0.94f, 0.96f, 1.0f },
        { 0.4f, 0.4f, 0.4f, 1.0f }, { 0.25f, 0.25f, 0.25f, 1.0f }, { 0.04f, 1.0f, 0.33f, 1.0f },
        { 0.3f, 0.58f, 0.28f, 1.0f }, { 0.45f, 0.86f, 0.4f, 1.0f }, { 0.19f, 0.0f, 0.78f, 1.0f },
        { 1.0f, 0.25f, 0.25f, 1.0f }, { 0.7f, 0.0f, 1.0f, 1.0f } } };
}

void RendererState::ForgetPolylines()
{
    // No ovra call is made here. An id of 0 is what makes UpdateStrokeLine create a line again,
    // and a count of 0 makes it send the stroke from its first point.
    for (PolylineClass* line :
        { &sketchPolyline, &curveEditPolyline, &ancurvePolylines[0], &ancurvePolylines[1], &ancurvePolylines[2] }) {
        line->m_WideLineId = 0;
        line->m_PointCount = 0;
    }
}

std::string RendererState::ApplicationFolder() const
{
    if (!applicationFolder.empty())
        return applicationFolder;
    return QCoreApplication::applicationDirPath().toStdString();
}

std::string RendererState::AssetsPath() const
{
    if (!applicationFolder.empty())
        return applicationFolder + "/Assets";
    return command::CommandImpl::GetAssetsPath().toStdString();
}

void LogLine(const QString& text)
{
    command::gLogger.WriteLogLine(text, command::Logger::Log);
}

} // namespace velk::renderer
