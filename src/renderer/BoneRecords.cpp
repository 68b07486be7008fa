/*
 * Turns joint states into draw records for joint shapes and bones, and sorts icons by distance
 * from the eye. Build takes the joints in order: ShapeColour colours the joint shape, then AddBone
 * works out in window pixels whether the bone to the parent shows, shortens it by its end shapes
 * and places it in world or clip space, with its colour from BoneColour. The palette is held by
 * reference, so it must outlive the builder.
 */
#include "renderer/BoneRecords.h"

#include "maths/MathsConstants.h"
#include "maths/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace velk::renderer {

namespace {

// A t of 0 gives a and 1 gives b, alpha included; t is not clamped.
PaletteColour MixColours(const PaletteColour& a, const PaletteColour& b, float t)
{
    PaletteColour c {};
    for (std::size_t i = 0; i < 4; ++i)
        c[i] = a[i] * (1.0f - t) + b[i] * t;
    return c;
}

maths::Matrix4x4 BoneScaleMatrix(double sx, double sy, double sz)
{
    return maths::Matrix4x4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
}

// Rotation taking +Y onto the direction (unit length or zero).
maths::Matrix4x4 BoneRotationFromUp(const maths::Real3& direction)
{
    return maths::Real3::UnitY.RotationTo(direction).ToMatrix4x4();
}

} // namespace

BoneRecordBuilder::BoneRecordBuilder(
    const std::array<PaletteColour, 14>& palette, const Settings& settings, const BoneView& view)
    : m_Palette(palette)
    , m_Settings(settings)
    , m_View(view)
{
    // Only brushes 5 and 6 count here; the tests for brush > 2 further down cover more brushes.
    m_SketchBrush = settings.brush == 5 || settings.brush == 6;
    m_Highlight = m_SketchBrush ? palette[3] : palette[2];
    if (!view.orthographic) {
        // Half the angle in radians is fov × pi / 360: a field of view of 90 degrees gives e = 2
        // and k = 0.5.
        m_E = 2.0 * std::tan(view.fieldOfView * maths::Pi / 360.0);
        m_K = 1.0 / m_E;
    }
}

PaletteColour BoneRecordBuilder::ShapeColour(const BoneJoint& joint) const
{
    PaletteColour colour;
    if (joint.colourId == 9)
        colour = MixColours(m_Palette[9], m_Palette[10], static_cast<float>(joint.rampT));
    else
        colour = m_Palette[static_cast<std::size_t>(std::clamp(joint.colourId, 0, 13))];
    // The order matters from here: hovering replaces the joint's own colour, view alignment then
    // fades the result towards palette 6, and ghost mode overrides them all.
    if (joint.hovered)
        colour = m_Highlight;
    colour = MixColours(colour, m_Palette[6], static_cast<float>(joint.viewAlignment));
    if (m_Settings.ghost)
        colour = m_Palette[13];
    return colour;
}

// The first matching case of the chain sets a colour, then the path rule and the sketch brush
// rules may overwrite it. Moving a block changes which rule wins.
PaletteColour BoneRecordBuilder::BoneColour(const BoneJoint& j) const
{
    const int n = m_Settings.selectedCount;
    const bool sel = j.selected, psel = j.parentSelected, inf = j.influenced, pinf = j.parentInfluenced;
    const bool pathDown = m_Settings.brush > 2 && j.downInfluenced && j.parentDownInfluenced;
    // Both ends must be influenced by the effector, and the parent's render object must exist and
    // list this joint.
    const bool eff
        = j.upInfluencedByEffector && j.parentUpInfluencedByEffector && j.parentObject && j.parentListsAsInfluenced;
    const PaletteColour& h = m_Highlight;
    const PaletteColour& effector = m_Palette[11];
    const PaletteColour& plain = m_Palette[0];
    const PaletteColour& red = m_Palette[12];

    PaletteColour c;
    if (n == 1 && m_Settings.pathLength > 0 && !j.upInfluencedByEffector)
        c = plain;
    else if (sel && psel)
        c = h;
    else if (pathDown)
        c = plain;
    else if (inf && pinf && (n < 2 || !m_SketchBrush))
        c = h;
    else if (eff)
        c = effector;
    else
        c = plain;

    // With one joint selected both ends must be on the path; with none selected the child end is
    // enough.
    if (j.onPath && ((n == 1 && j.parentOnPath) || n == 0))
        c = h;

    if (m_SketchBrush) {
        // With two joints selected, a path bone influenced at both ends is highlighted if the
        // parent is on the path too and red if not. An uninfluenced child drops the highlight the
        // path rule may have set; an influenced child with an uninfluenced parent keeps the colour
        // from above.
        if (n == 2 && j.onPath) {
            if (inf && j.parentOnPath && pinf)
                c = h;
            else if (inf && !j.parentOnPath && pinf)
                c = red;
            else if (!inf)
                c = eff ? effector : plain;
        } else if (n == 2) {
            c = inf && pinf ? red : (eff ? effector : plain);
        } else if (n >= 3 && inf && pinf) {
            c = red;
        }
    }
    return c;
}

// With y0 = 0 and a height of 480, an ndc.y of 0.5 lands at y = 120, or at 360 with yUp.
maths::Vec2 BoneRecordBuilder::ToPixels(const maths::Real3& point) const
{
    const maths::Real3 ndc = point * m_View.viewProjection;
    double x = m_View.x0 + 0.5 * m_View.width * (ndc.x + 1.0);
    double y = m_View.y0 + 0.5 * m_View.height * (m_View.yUp ? ndc.y + 1.0 : 1.0 - ndc.y);
    if (m_View.truncate) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    return maths::Vec2(x, y);
}

bool BoneRecordBuilder::Inside(const maths::Vec2& p) const
{
    return m_View.left <= p.x && p.x <= m_View.right && m_View.top <= p.y && p.y <= m_View.bottom;
}

// Both false returns come before the record is written, so a rejected bone leaves it as it was.
bool BoneRecordBuilder::AddBone(const BoneJoint& j, BoneRecord& record) const
{
    const double size = m_Settings.jointsSize;
    const double large = 0.04 * size, small = 0.018 * size;
    const bool sketchy = m_Settings.brush > 2;
    // An end gets the large radius when selected or influenced; for brushes above 2, influence
    // does not count on a down-influenced joint.
    const double rQ = (j.selected || (j.influenced && !(sketchy && j.downInfluenced))) ? large : small;
    const double rP
        = (j.parentSelected || (j.parentInfluenced && !(sketchy && j.parentDownInfluenced))) ? large : small;

    const maths::Real3 P = j.parentMatrix.GetTranslation(), Q = j.world.GetTranslation();
    const maths::Vec2 p = ToPixels(P), q = ToPixels(Q);
    const double s = (q - p).Length();

    // End radii in pixels: with a 640-pixel window, e = 2, a radius of 0.04 and a distance of 2,
    // the result is 6.4. A joint at the eye gives an infinite or NaN radius, which the negated
    // comparison below rejects.
    double RP, RQ;
    if (m_View.orthographic) {
        RP = rP * m_View.orthoWidth;
        RQ = rQ * m_View.orthoWidth;
    } else {
        const double w = static_cast<double>(m_View.windowWidth);
        RP = w * rP / ((P - m_View.eye).Length() * m_E);
        RQ = w * rQ / ((Q - m_View.eye).Length() * m_E);
    }
    // The end shapes cover the whole bone on screen (or both ends are one pixel).
    if (!(RP + RQ <= s) || s <= 0.0)
        return false;
    const maths::Vec2 u = (q - p) * (1.0 / s);
    const maths::Vec2 a = p + u * RP, b = q - u * RQ;
    const bool aInside = Inside(a);
    if (!aInside && !Inside(b))
        return false;

    const double zP = (P * m_View.view).z, zQ = (Q * m_View.view).z;
    const double width = 0.55 * size;
    if (zP > m_View.zNear || zQ > m_View.zNear) {
        // The direction is taken in the parent's frame because the parent matrix is applied last:
        // the shape is scaled along Y to the bone's length, turned from +Y onto w, then carried
        // into the world.
        maths::Real3 w = Q * j.parentMatrix.InverseRigid();
        w.Normalize();
        const double l = (Q - P).Length();
        record.kind = BoneRecord::kWorldSpaceBone;
        record.matrix = BoneScaleMatrix(width, l, width) * BoneRotationFromUp(w) * j.parentMatrix;
        maths::Real3 origin = P;
        // Moves the start to the edge of the parent's end shape only if that point is in the view
        // and the parent's z is below zNear; otherwise the bone starts at the parent joint.
        if (aInside && zP < m_View.zNear) {
            maths::Real3 along = Q - P;
            along.Normalize();
            origin = P + along * rP;
        }
        record.matrix.SetTranslation(origin);
    } else {
        const double l0 = m_View.left, t0 = m_View.top;
        const double dx = m_View.right - l0, dy = m_View.bottom - t0;
        // Maps the pixel rectangle to -1..1 with y turned up: with left 0 and right 640, x = 160
        // becomes -0.5, and the top edge becomes 1.
        const maths::Real3 a2(2.0 * (a.x - l0) / dx - 1.0, 2.0 * (1.0 - (a.y - t0) / dy) - 1.0, 0.0);
        const maths::Real3 b2(2.0 * (b.x - l0) / dx - 1.0, 2.0 * (1.0 - (b.y - t0) / dy) - 1.0, 0.0);
        maths::Real3 w = b2 - a2;
        // The length has to be read before Normalize makes it 1.
        const double l = w.Length();
        w.Normalize();
        // Thickness per unit of size, from the parent's distance alone, so it is the same along
        // the bone. With k = 0.5 and a distance of 5 it is 0.1; an orthographic width of 32 in a
        // 640-pixel window gives 0.1 too.
        const double m = m_View.orthographic ? m_K / (static_cast<double>(m_View.windowWidth) * 0.5 / m_View.orthoWidth)
                                             : m_K / (P - m_View.eye).Length();
        record.kind = BoneRecord::kClipSpaceBone;
        record.matrix = BoneScaleMatrix(m * size, l, m * size) * BoneRotationFromUp(w);
        record.matrix.SetTranslation(a2);
    }
    // A clip-space matrix holds no world position, so the sort needs this one.
    record.position = Q;
    PaletteColour c = BoneColour(j);
    // The bone fades with its parent's view alignment, not with the joint's own.
    if (j.parentObject && j.parentViewAlignment != 0.0)
        c = MixColours(c, m_Palette[6], static_cast<float>(j.parentViewAlignment));
    if (m_Settings.ghost)
        c = m_Palette[13];
    record.colour = c;
    return true;
}

// Records are added to what the list already holds, while shapeColours is resized to match the
// joints.
void BoneRecordBuilder::Build(const std::vector<BoneJoint>& joints, std::vector<BoneRecord>& records,
    std::vector<PaletteColour>& shapeColours) const
{
    const std::array<float, 3> eye { static_cast<float>(m_View.eye.x), static_cast<float>(m_View.eye.y),
        static_cast<float>(m_View.eye.z) };
    shapeColours.resize(joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const BoneJoint& joint = joints[i];
        shapeColours[i] = ShapeColour(joint);
        // A hidden joint loses only its shape: its colour is still written and its bone may still
        // be drawn.
        if (joint.visible) {
            BoneRecord shape;
            shape.kind = joint.meshCode;
            shape.matrix = joint.world;
            shape.colour = shapeColours[i];
            shape.eye = eye;
            records.push_back(shape);
        }
        if (!joint.hasParent)
            continue;
        BoneRecord bone;
        bone.eye = eye;
        if (AddBone(joint, bone))
            records.push_back(bone);
    }
}

void BoneRecordBuilder::SortBackToFront(std::vector<BoneIcon>& icons, const maths::Real3& eye)
{
    // Mode 5 reads the record and other modes read the matrix, so the pointer for the icon's mode
    // must be set.
    const auto key = [&eye](const BoneIcon& icon) {
        const maths::Real3 at = icon.sortMode == 5 ? icon.record->position : icon.matrix->GetTranslation();
        return (at - eye).Length();
    };
    std::stable_sort(
        icons.begin(), icons.end(), [&key](const BoneIcon& a, const BoneIcon& b) { return key(a) > key(b); });
}

} // namespace velk::renderer
