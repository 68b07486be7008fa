/*
 * Offers a polyline and its width as inputs, and each update writes the width back to the owned
 * model.
 */
#include "scenegraph/SGPolyline.h"

#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGPolyline::SGPolyline(scene::Polyline* polyline)
    : SGPolyline(scene::NodeTypes::Polyline, polyline)
{
}

// Both ways of construction end here; the polyline must not be null, as its name is read before
// m_Polyline takes ownership.
SGPolyline::SGPolyline(int nodeType, scene::Polyline* polyline)
    : SGBaseNode(nodeType, polyline->GetName(), false)
    , m_Polyline(polyline)
{
    AddAttribute<scene::Polyline>("Polyline", AttributeKind::Input, *polyline);
    AddAttribute<double>("Width", AttributeKind::Input, polyline->GetWidth());
}

SGPolyline::~SGPolyline() = default;

bool SGPolyline::UpdateInternals()
{
    m_Polyline->SetWidth(ReadInput<double>(*this, "Width"));
    return true;
}

bool SGPolyline::Process()
{
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
