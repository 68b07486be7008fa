/*
 * Turns camera view parameters into projection matrices, view angles and a world transform.
 * UpdateInternals copies the inputs into the owned scene camera, and Process computes from that
 * camera, so the update has to run first; the orthographic width and the parent transform are the
 * exceptions, read straight from the attributes. Process hands two local matrices to the helper
 * for the current projection type and publishes them only when it returns true, so a failure
 * leaves the previous matrices in place.
 */
#include "scenegraph/SGCamera.h"

#include "common/PrintMessage.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGNodeAttributes.h"

#include <cmath>

namespace velk::scenegraph {

namespace {

bool AllFinite(const maths::Matrix4x4Gen& m)
{
    for (const auto& row : m.m) {
        for (double value : row) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}
} // namespace

// The camera is dereferenced for its name before m_Camera takes it over, so it must not be null.
// The view inputs start from the camera's values, but the depth range starts at 0.1 to 1000 and
// replaces the camera's own at the first UpdateInternals.
SGCamera::SGCamera(scene::Camera* camera)
    : SGBaseNode(scene::NodeTypes::Camera, camera->GetName(), false)
    , m_Camera(camera)
{
    AddAttribute<unsigned int>("Width", AttributeKind::Input, static_cast<unsigned int>(camera->GetWidth()));
    AddAttribute<unsigned int>("Height", AttributeKind::Input, static_cast<unsigned int>(camera->GetHeight()));
    AddAttribute<scene::Projection>("Projection", AttributeKind::Input, camera->GetProjection());
    AddAttribute<double>("FoV", AttributeKind::Input, camera->GetFoV());
    AddAttribute<double>("OrthoWidth", AttributeKind::Input, camera->GetFoV());
    AddAttribute<maths::Quaternion>("Orientation", AttributeKind::Input, camera->GetOrientation());
    AddAttribute<maths::Real3>("Position", AttributeKind::Input, camera->GetPosition());
    AddAttribute<maths::Real3>("LookAt", AttributeKind::Input, camera->GetLookAt());
    AddAttribute<double>("ZNear", AttributeKind::Input, 0.1);
    AddAttribute<double>("ZFar", AttributeKind::Input, 1000.0);
    AddAttribute<maths::Real3::RotationOrder>("RotationOrder", AttributeKind::Input, maths::Real3::ZYX);
    AddAttribute<double>("AngleX", AttributeKind::Output, 0.0);
    AddAttribute<double>("AngleY", AttributeKind::Output, 0.0);
    AddAttribute<maths::Matrix4x4Gen>("ProjectionMatrix", AttributeKind::Output, maths::Matrix4x4Gen());
    AddAttribute<double>("FocalLength", AttributeKind::Output, 0.0);
    AddAttribute<maths::Matrix4x4Gen>("InverseProjectionMatrix", AttributeKind::Output, maths::Matrix4x4Gen());
    AddAttribute<maths::Real3>("OutPosition", AttributeKind::Output, camera->GetPosition());
}

SGCamera::~SGCamera() = default;

bool SGCamera::UpdateInternals()
{
    // Sizes are unsigned in the attributes but are passed on as signed, hence the casts; the
    // Compute methods cast back before using them.
    m_Camera->SetWidth(static_cast<std::int32_t>(ReadInput<unsigned int>(*this, "Width")));
    m_Camera->SetHeight(static_cast<std::int32_t>(ReadInput<unsigned int>(*this, "Height")));
    m_Camera->SetFoV(ReadInput<double>(*this, "FoV"));
    m_Camera->SetOrientation(ReadInput<maths::Quaternion>(*this, "Orientation"));
    m_Camera->SetPosition(ReadInput<maths::Real3>(*this, "Position"));
    m_Camera->SetLookAt(ReadInput<maths::Real3>(*this, "LookAt"));
    m_Camera->SetZNear(ReadInput<double>(*this, "ZNear"));
    m_Camera->SetZFar(ReadInput<double>(*this, "ZFar"));
    m_Camera->SetProjection(ReadInput<scene::Projection>(*this, "Projection"));
    return true;
}

bool SGCamera::ComputePerspective(maths::Matrix4x4Gen& projection, maths::Matrix4x4Gen& inverse, double& focal) const
{
    const double width = static_cast<double>(static_cast<unsigned int>(m_Camera->GetWidth()));
    const double height = static_cast<double>(static_cast<unsigned int>(m_Camera->GetHeight()));
    const double nearZ = m_Camera->GetZNear();
    const double farZ = m_Camera->GetZFar();
    const double aspect = width / height;
    // FoV is the full vertical angle in degrees: 90 gives t = 1 and f = 1, and at 1920 by 1080
    // projection[0][0] is then 0.5625.
    const double t = std::tan(m_Camera->GetFoV() * maths::DegToRad * 0.5);
    const double f = 1.0 / t;
    const double d = farZ - nearZ;
    const double p = 2.0 * farZ * nearZ;

    projection = maths::Matrix4x4Gen();
    projection[0][0] = f / aspect;
    projection[1][1] = f;
    projection[2][2] = -(farZ + nearZ) / d;
    projection[2][3] = -1.0;
    projection[3][2] = -p / d;
    projection[3][3] = 0.0;

    // The inverse is written out in closed form, so a change to the projection's terms must be
    // matched here. With a depth range of 0.1 to 1000, d is 999.9 and p is 200: projection[3][2]
    // is about -0.20002 and inverse[2][3] is its reciprocal, about -4.9995.
    inverse = maths::Matrix4x4Gen();
    inverse[0][0] = aspect / f;
    inverse[1][1] = 1.0 / f;
    inverse[2][2] = 0.0;
    inverse[3][3] = (farZ + nearZ) / p;
    // p is 0 when the near plane is at 0, which leaves the projection finite and breaks just the
    // inverse; that is why both get tested.
    inverse[2][3] = -d / p;
    inverse[3][2] = -1.0;

    // Half the height in pixels over the tangent of the half angle: 1080 high at 90 degrees gives
    // 540.
    focal = height * f * 0.5;
    // A zero size, field of view or depth range leaves a division by zero in one of the two matrices.
    if (!AllFinite(projection) || !AllFinite(inverse) || !std::isfinite(focal) || aspect == 0.0 || f == 0.0 || d == 0.0
        || p == 0.0) {
        common::PrintMessage(3, "Camera %s: no perspective projection for these view values; the last one is kept\n",
            m_Camera->GetName().c_str());
        return false;
    }
    return true;
}

bool SGCamera::ComputeOrthographic(maths::Matrix4x4Gen& projection, maths::Matrix4x4Gen& inverse) const
{
    const double w = ReadInput<double>(*this, "OrthoWidth");
    const double width = static_cast<double>(static_cast<unsigned int>(m_Camera->GetWidth()));
    const double height = static_cast<double>(static_cast<unsigned int>(m_Camera->GetHeight()));
    const double sx = (width - 1.0) * 0.5 / w;
    const double sy = (height - 1.0) * 0.5 / w;
    const double d = m_Camera->GetZFar() - m_Camera->GetZNear();

    projection = maths::Matrix4x4Gen();
    projection[0][0] = 1.0 / sx;
    projection[1][1] = 1.0 / sy;
    projection[2][2] = 1.0 / d;
    projection[2][3] = m_Camera->GetZNear() / d;

    // The general inverse has nothing to give for a singular matrix (a width of 0, a view one pixel wide or
    // tall, an empty depth range): such values must not replace the last valid matrices.
    const double determinant = projection.Determinant();
    // Both tests are needed. With w at 0, sx and sy are infinite and their reciprocals 0, so the
    // entries stay finite and the determinant shows the failure; a view one pixel wide makes sx 0
    // and its reciprocal infinite, which AllFinite catches.
    if (!AllFinite(projection) || determinant == 0.0 || !std::isfinite(determinant)) {
        common::PrintMessage(3, "Camera %s: no orthographic projection for these view values; the last one is kept\n",
            m_Camera->GetName().c_str());
        return false;
    }
    inverse = projection.Inverse();
    return AllFinite(inverse);
}

// Returns true even when no matrix could be computed; the angles, position and world transform are
// written in that case too.
bool SGCamera::Process()
{
    const maths::Quaternion orientation = m_Camera->GetOrientation();
    const maths::Real3 angles = orientation.ToEuler(maths::Real3::YXZ);
    WriteOutput(*this, "AngleX", angles.x);
    WriteOutput(*this, "AngleY", angles.y);

    maths::Matrix4x4Gen projection;
    maths::Matrix4x4Gen inverse;
    switch (m_Camera->GetProjection()) {
    case scene::Projection::Perspective: {
        double focal = 0.0;
        if (ComputePerspective(projection, inverse, focal)) {
            WriteOutput(*this, "ProjectionMatrix", projection);
            WriteOutput(*this, "InverseProjectionMatrix", inverse);
            // Written for perspective alone: after a switch to orthographic, FocalLength keeps its
            // last value.
            WriteOutput(*this, "FocalLength", focal);
        }
        break;
    }
    case scene::Projection::Orthographic:
        if (ComputeOrthographic(projection, inverse)) {
            WriteOutput(*this, "ProjectionMatrix", projection);
            WriteOutput(*this, "InverseProjectionMatrix", inverse);
        }
        break;
    default:
        common::PrintMessage(3, "Wrong projection type\n");
        break;
    }

    const maths::Real3 position = m_Camera->GetPosition();
    WriteOutput(*this, "OutPosition", position);
    maths::Matrix4x4 local = orientation.ToMatrix4x4();
    local.SetTranslation(position);
    // Matrix products do not commute: the camera's own transform has to stay on the left of the
    // parent's.
    WriteOutput(*this, "WorldTransform", local * ReadInput<maths::Matrix4x4>(*this, "ParentTransform"));
    return true;
}

} // namespace velk::scenegraph
