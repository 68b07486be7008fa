/*
 * Mirrors a model line as node inputs: construction seeds the inputs from the model, and
 * UpdateInternals writes the input values back into that same line. Process leaves the endpoints
 * alone and only copies the parent transform through.
 */
#include "scenegraph/SGLine.h"

#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGLine::SGLine(scene::Line* line)
    : SGBaseNode(scene::NodeTypes::Line, line->GetName(), false)
    , m_Line(line)
{
    AddAttribute<maths::Real3>("A", AttributeKind::Input, line->GetStart());
    AddAttribute<maths::Real3>("B", AttributeKind::Input, line->GetEnd());
    AddAttribute<scene::Color>("ColorA", AttributeKind::Input, line->GetStartColor());
    AddAttribute<scene::Color>("ColorB", AttributeKind::Input, line->GetEndColor());
    AddAttribute<double>("Width", AttributeKind::Input, line->GetWidth());
}

SGLine::~SGLine() = default;

bool SGLine::UpdateInternals()
{
    // ReadInput looks up by name and exact type and gives a default value on a mismatch, so both
    // must match the constructor's declarations.
    m_Line->SetStart(ReadInput<maths::Real3>(*this, "A"));
    m_Line->SetEnd(ReadInput<maths::Real3>(*this, "B"));
    m_Line->SetStartColor(ReadInput<scene::Color>(*this, "ColorA"));
    m_Line->SetEndColor(ReadInput<scene::Color>(*this, "ColorB"));
    m_Line->SetWidth(ReadInput<double>(*this, "Width"));
    return true;
}

bool SGLine::Process()
{
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
