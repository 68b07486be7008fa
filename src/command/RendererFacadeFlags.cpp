/*
 * Stores and loads two independent atomic switches in the base class itself, so every renderer
 * inherits them and the recording one logs nothing for them.
 */
#include "command/RendererFacade.h"

namespace velk::command {

void RendererFacade::SetShapedCursorVisible(bool visible)
{
    m_ShapedCursorVisible = visible;
}

bool RendererFacade::IsShapedCursorVisible() const
{
    return m_ShapedCursorVisible;
}

void RendererFacade::SetMsaaEnabled(bool enabled)
{
    m_MsaaEnabled = enabled;
}

bool RendererFacade::IsMsaaEnabled() const
{
    return m_MsaaEnabled;
}

} // namespace velk::command
