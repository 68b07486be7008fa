/*
 * Holds an annotation in the graph and fades its colour as the current camera turns away from the
 * stored one. The constructor copies the annotation's content into input attributes,
 * UpdateInternals writes the inputs back to the annotation, and Process passes on the parent
 * transform and works out the colour. The fade reads only the rotations of the two camera
 * transforms, so moving the camera without turning it leaves the colour alone.
 */
#include "scenegraph/SGAnnotation.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SGNodeAttributes.h"
#include "scenegraph/SGValueTypes.h"

#include <cmath>
#include <utility>
#include <vector>

namespace velk::scenegraph {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// The view angles the fade compares: x and y of the camera rotation's Euler angles (Y, X, Z order).
maths::Real3 ViewAngles(const maths::Matrix4x4& cameraTransform)
{
    return cameraTransform.GetRotationMatrix().ToQuaternion().ToEuler(maths::Real3::YXZ);
}

// An angle difference folded into [0, pi/2]: a half turn looks as far away as no turn at all.
double FoldAngle(double d)
{
    // Expects a difference from 0 to 2 pi, already made positive by the caller. Angles on either
    // side of the wrap are close together: 3.0 and -3.0 differ by 6.0, which folds to about 0.28.
    if (d > kPi) {
        d = std::fabs(2.0 * kPi - d);
    }
    // The second fold measures the distance from a half turn: 3.5 first becomes about 2.78 and
    // then about 0.36.
    if (d > kHalfPi) {
        d = std::fabs(kPi - d);
    }
    return d;
}

// A linear mix whose two weights add up to one: no turn gives the plain colour, a quarter turn
// gives the grey, and d = pi/6 keeps two thirds of the colour and adds one third of the grey. A d
// outside 0 to pi/2 would make one weight negative, which is why callers fold the angle first.
scene::Color Faded(const scene::Color& color, const scene::Color& grey, double d)
{
    scene::Color kept = color;
    kept *= (kHalfPi - d) / kHalfPi;
    scene::Color dimmed = grey;
    dimmed *= d / kHalfPi;
    return kept + dimmed;
}
} // namespace

SGAnnotation::SGAnnotation(scene::Annotation* annotation)
    : SGBaseNode(scene::NodeTypes::Annotation, annotation->GetName(), false)
    , m_Annotation(annotation)
{
    // The content attributes start from the annotation's own values, so the first UpdateInternals
    // writes the same values back instead of clearing them.
    AddAttribute<std::vector<scene::Stroke>>("Strokes2D", AttributeKind::Input, annotation->GetStrokes2D());
    AddAttribute<std::vector<StringStrokePair>>("Strokes3D", AttributeKind::Input, annotation->GetStrokes3D());
    AddAttribute<scene::Color>("Color", AttributeKind::Input, annotation->GetColor());
    AddAttribute<std::vector<std::string>>("AffectedNodes", AttributeKind::Input, annotation->GetAffectedNodes());
    AddAttribute<std::string>("Comment", AttributeKind::Input, annotation->GetComment());
    AddAttribute<std::string>("Author", AttributeKind::Input, annotation->GetAuthor());
    AddAttribute<std::string>("Date", AttributeKind::Input, annotation->GetDate());
    // This flag and the two visibility flags below start from fixed defaults and not from the
    // annotation, so the first update sets the annotation to them unless the inputs have been
    // changed by then.
    AddAttribute<bool>("StoredCameraSet", AttributeKind::Input, false);
    AddAttribute<maths::Real3>("StoredCameraLookAt", AttributeKind::Input, maths::Real3(0.0, 0.0, 0.0));
    AddAttribute<maths::Real3>("StoredCameraPosition", AttributeKind::Input, maths::Real3(0.0, 0.0, 10.0));
    AddAttribute<maths::Quaternion>("StoredCameraOrientation", AttributeKind::Input, maths::Quaternion::Identity);
    AddAttribute<maths::Matrix4x4Gen>("StoredCameraInversePPM", AttributeKind::Input, maths::Matrix4x4Gen());
    // Both camera transforms start as the same default matrix, so the angles between them are zero
    // and the colour is unfaded until one of them is set.
    AddAttribute<maths::Matrix4x4>("CurrentCameraWT", AttributeKind::Input, maths::Matrix4x4());
    AddAttribute<maths::Matrix4x4>("StoredCameraWT", AttributeKind::Input, maths::Matrix4x4());
    AddAttribute<bool>("PlaneVisibility", AttributeKind::Input, false);
    AddAttribute<bool>("StrokesVisibility", AttributeKind::Input, true);
    AddAttribute<scene::Color>("CurrentColor", AttributeKind::Output, annotation->GetColor());
    AddAttribute<bool>("RefreshStrokes", AttributeKind::Output, false);
}

SGAnnotation::~SGAnnotation() = default;

bool SGAnnotation::UpdateInternals()
{
    m_Annotation->SetStrokes2D(ReadInput<std::vector<scene::Stroke>>(*this, "Strokes2D"));
    m_Annotation->SetStrokes3D(ReadInput<std::vector<StringStrokePair>>(*this, "Strokes3D"));
    m_Annotation->SetColor(ReadInput<scene::Color>(*this, "Color"));
    m_Annotation->SetComment(ReadInput<std::string>(*this, "Comment"));
    m_Annotation->SetAuthor(ReadInput<std::string>(*this, "Author"));
    m_Annotation->SetDate(ReadInput<std::string>(*this, "Date"));
    // Only the fact that a camera is stored goes to the annotation here; the camera's position,
    // orientation and matrices stay in the attributes.
    m_Annotation->SetStoredCameraSet(ReadInput<bool>(*this, "StoredCameraSet"));
    m_Annotation->SetPlaneVisibility(ReadInput<bool>(*this, "PlaneVisibility"));
    m_Annotation->SetStrokesVisibility(ReadInput<bool>(*this, "StrokesVisibility"));
    m_Annotation->SetAffectedNodes(ReadInput<std::vector<std::string>>(*this, "AffectedNodes"));
    return true;
}

bool SGAnnotation::Process()
{
    WriteOutput(*this, "WorldTransform", ReadInput<maths::Matrix4x4>(*this, "ParentTransform"));
    UpdateCurrentColor();
    return true;
}

void SGAnnotation::UpdateCurrentColor()
{
    // The fade ends at a dark, almost transparent grey, so an annotation seen from the side stays
    // faintly visible instead of vanishing.
    const scene::Color grey(0.1, 0.1, 0.1, 0.05);
    const scene::Color color = ReadInput<scene::Color>(*this, "Color");
    const maths::Real3 current = ViewAngles(ReadInput<maths::Matrix4x4>(*this, "CurrentCameraWT"));
    const maths::Real3 stored = ViewAngles(ReadInput<maths::Matrix4x4>(*this, "StoredCameraWT"));
    // The two angles are folded and faded separately; the third angle, z, is not compared, so a
    // change in it alone causes no fade.
    const double dx = FoldAngle(std::fabs(current.x - stored.x));
    const double dy = FoldAngle(std::fabs(current.y - stored.y));
    const scene::Color fadedX = Faded(color, grey, dx);
    const scene::Color fadedY = Faded(color, grey, dy);
    // The more transparent result wins, which for a colour more opaque than the grey is the one
    // with the larger turn. With dx at pi/2 and dy at 0, fadedX is the grey and is chosen over the
    // untouched fadedY.
    WriteOutput(*this, "CurrentColor", fadedX.GetA() < fadedY.GetA() ? fadedX : fadedY);
    // Raised on each run, whether or not the colour came out different.
    WriteOutput(*this, "RefreshStrokes", true);
}

} // namespace velk::scenegraph
