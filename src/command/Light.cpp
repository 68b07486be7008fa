/*
 * Passes each light command to its worker in LightImpl through CommandRunner. The setters share
 * one template that pairs a worker with the signal emitted for that light, so a further setter
 * needs only a worker and a signal that takes one QString. GetAll is a read: it runs as a query
 * and has no signal.
 */
#include "command/Light.h"

#include "command/CommandRunner.h"
#include "command/LightImpl.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QString>

namespace velk::command {

namespace {

using LightSignal = void (jsengine::GlobalSignals::*)(QString);

// Every light setter: one undo step for a change, the signal for a change or a refusal, then a redraw.
template <typename V, typename Worker>
V RunLightSetter(const std::string& uuid, const V& request, LightSignal signal, Worker&& worker)
{
    // The lambdas hold the uuid and the request by reference, so they are valid only while this
    // call runs.
    return CommandRunner::Change(
        pattern::Versioned, [&](CommandStatus& status) { return worker(uuid, request, status); },
        [&request] { return request; },
        [&uuid, signal] { (jsengine::GlobalSignals::GetInstance()->*signal)(QString::fromStdString(uuid)); });
}

} // namespace

bool Light::SetCastLight(const std::string& uuid, bool castLight)
{
    return RunLightSetter(uuid, castLight, &jsengine::GlobalSignals::lightCastLightChanged, &LightImpl::SetCastLight);
}

bool Light::SetCastShadows(const std::string& uuid, bool castShadows)
{
    return RunLightSetter(
        uuid, castShadows, &jsengine::GlobalSignals::lightCastShadowsChanged, &LightImpl::SetCastShadows);
}

scene::Color Light::SetColor(const std::string& uuid, const scene::Color& color)
{
    return RunLightSetter(uuid, color, &jsengine::GlobalSignals::lightColorChanged, &LightImpl::SetColor);
}

unsigned Light::SetType(const std::string& uuid, unsigned type)
{
    return RunLightSetter(uuid, type, &jsengine::GlobalSignals::lightTypeChanged, &LightImpl::SetType);
}

std::vector<std::string> Light::GetAll()
{
    return CommandRunner::Query(&LightImpl::GetAll);
}

} // namespace velk::command
