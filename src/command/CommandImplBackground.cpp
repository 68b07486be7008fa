#include "command/CommandImpl.h"

#include "command/RendererFacade.h"
#include "scene/Color.h"

namespace velk::command {

void CommandImpl::SetWhiteBackground(const scene::Color& color)
{
    GetRenderer()->SetBackgroundColor(color);
}

void CommandImpl::SetBackgroundColorA(const scene::Color& color)
{
    GetRenderer()->SetBackgroundColorA(color);
}

void CommandImpl::SetBackgroundColorB(const scene::Color& color)
{
    GetRenderer()->SetBackgroundColorB(color);
}

} // namespace velk::command
