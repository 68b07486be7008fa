/*
 * Holds the single provider in a function-local static, created on first use, so installing or
 * reading it does not depend on static initialisation order.
 */
#include "scenegraph/CurveEditProvider.h"

#include <utility>

namespace velk::scenegraph {

namespace curveeditprovider {
CurveEditProvider& Provider()
{
    static CurveEditProvider gProvider;
    return gProvider;
}
} // namespace curveeditprovider

void SetCurveEditProvider(CurveEditProvider provider)
{
    curveeditprovider::Provider() = std::move(provider);
}

const CurveEditProvider& GetCurveEditProvider()
{
    return curveeditprovider::Provider();
}

} // namespace velk::scenegraph
