/*
 * Draws one curve from the keys and samples that Update copied: first the channel lines, then a
 * dot on each sampled frame without a key, then the key icons. The dots and icons share the
 * Icons3d program and its uniforms, so the order of the steps decides which colours an icon
 * inherits. RenderKey either draws an icon at once or, when the instanced program exists, records
 * it in m_KeyIcons with a copy of its colours, and DrawKeyIcons then draws the list in batches.
 */
#include "renderer/AncurveClass.h"

#include "ovra/ovra.h"
#include "renderer/ShaderPrograms.h"

#include <cmath>

namespace velk::renderer {

namespace {

using KeyColour = std::array<float, 4>;

const KeyColour kCurveChannelColours[3]
    = { { 1.0f, 0.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f, 1.0f }, { 0.0f, 0.0f, 1.0f, 1.0f } };
const KeyColour kKeyNearColour = { 1.0f, 1.0f, 0.0f, 1.0f };
const KeyColour kKeyHighlightColour = { 1.0f, 1.0f, 1.0f, 1.0f };

// Writes to the Icons3d program, not the instanced one; the instanced path hands its colours over
// as values per icon instead.
void SetIconColour(const ShaderPrograms& programs, const char* name, const KeyColour& c)
{
    ovra::gpu_program_set_uniform_4f(programs.Id(Program::Icons3d), name, c[0], c[1], c[2], c[3]);
}

void SetIdentityTransform(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

} // namespace

void AncurveClass::Render(const maths::Vec2& mouse, const CurveViewMapping& view, const CurveViewSettings& settings,
    const DrawContext& context)
{
    if (!m_Shown || m_Damaged)
        return;
    m_ValueScale = static_cast<float>(view.ValueScale());
    m_Offsets.fill(static_cast<float>(view.ValueOffset()));
    RenderCurves(view, settings, context);
    RenderSampleDots(view, settings, context.rotationKeyMesh, *context.programs);

    const int icons = context.programs->Id(Program::Icons3d);
    context.programs->Bind(icons);
    // Set again after the dots, because RenderSampleDots puts the dot size in this same uniform.
    // The bind is needed too, as RenderCurves leaves the Color program bound.
    ovra::gpu_program_set_uniform_4f(icons, "VertParam00", 0.0f, 0.0f, 0.0f, 200.0f);
    // The same value as the default of colours.mat1, which is why only IconMat0 is read back
    // below.
    ovra::gpu_program_set_uniform_4f(icons, "IconMat1", 0.0f, 0.0f, 0.0f, 1.0f);
    // With instanced drawing the icons are listed first, with the program's colours each would be drawn in: a key
    // near the mouse sets one colour and keeps the other from the icon before it, or from whatever drew with the
    // program before the keys.
    IconColours colours;
    ovra::gpu_program_get_uniform_4f(icons, "IconMat0", colours.mat0.data());
    IconColours* listed = context.programs->Id(Program::Icons3dInstanced) > 0 ? &colours : nullptr;
    m_KeyIcons.clear();
    m_KeyIconDraws = 0;
    float transform[16];
    SetIdentityTransform(transform);
    // The same reach as in PickKey, so an icon lights up where a pick would find it: a pickRadius
    // of 4 reaches 8.
    const double radius = context.pickRadius + 4.0;
    const maths::Vec2 at = view.MouseToView(mouse.x, mouse.y);
    const maths::Vec2 a = view.MouseToView(context.rectangle.x0, context.rectangle.y0);
    const maths::Vec2 b = view.MouseToView(context.rectangle.x1, context.rectangle.y1);
    const std::array<double, 4> rectangle { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
        std::max(a.y, b.y) };
    const int shown = ShownChannels(settings);
    const std::array<int, 3> order = CurveViewMapping::ChannelOrder(m_PickedChannel);
    for (const Key& key : m_Keys) {
        const double x = view.TimeToX(key.time);
        // Keys outside the view's frames are not drawn.
        if (x < -view.HalfPlotWidth() || view.IsRightOfPlot(x))
            continue;
        for (int channel : order) {
            if ((shown & channel) == 0)
                continue;
            const int c = CurveViewMapping::ChannelIndex(channel);
            const double y
                = m_ValueScale * key.value[static_cast<std::size_t>(c)] + m_Offsets[static_cast<std::size_t>(c)];
            transform[12] = static_cast<float>(x);
            transform[13] = static_cast<float>(y);
            // The key must be selected and must also move this channel: mode 5 highlights X and Z
            // but leaves Y in its own colour.
            const bool highlighted = key.inViewSelection && (key.manipulationMode & channel) != 0;
            RenderKey(
                transform, y, rectangle, at, radius * radius, highlighted, kCurveChannelColours[c], context, listed);
        }
    }
    if (listed != nullptr)
        DrawKeyIcons(colours, *context.programs);
}

void AncurveClass::RenderKey(float* transform, double y, const std::array<double, 4>& rectangle,
    const maths::Vec2& mouse, double squaredRadius, bool highlighted, const std::array<float, 4>& colour,
    const DrawContext& context, IconColours* listed)
{
    // One of the program's two colours, set on the program or, for an icon listed, in the colours listed with it.
    const auto set = [listed, &context](bool second, const KeyColour& c) {
        if (listed != nullptr)
            (second ? listed->mat1 : listed->mat0) = c;
        else
            SetIconColour(*context.programs, second ? "IconMat1" : "IconMat0", c);
    };
    const double x = transform[12];
    const double dx = x - mouse.x, dy = y - mouse.y;
    const bool inRectangle
        = context.rectangle.shown && x >= rectangle[0] && x <= rectangle[2] && y >= rectangle[1] && y <= rectangle[3];
    const bool translation = IsTranslation();
    // A near icon changes a single colour, IconMat1 for translation and IconMat0 for rotation, and
    // inherits the other. Any other icon sets both, so that nothing is carried over from the icon
    // before it.
    if (dx * dx + dy * dy <= squaredRadius || inRectangle) {
        set(translation, kKeyNearColour);
    } else {
        set(false, colour);
        set(true, colour);
    }
    // Comes after the near colour and overwrites it, so a highlighted icon shows white even under
    // the mouse. Translation sets both colours; rotation sets IconMat0 alone and keeps IconMat1 as
    // it stands.
    if (highlighted) {
        if (translation)
            set(true, kKeyHighlightColour);
        set(false, kKeyHighlightColour);
    }
    // Only rotation keys change mesh when highlighted; translation keys differ by colour alone.
    const int mesh = translation ? context.translationKeyMesh
                                 : (highlighted ? context.selectedRotationKeyMesh : context.rotationKeyMesh);
    if (listed != nullptr) {
        // The colours are copied into the entry, because the next icon goes on changing the same
        // object that listed points to.
        m_KeyIcons.push_back({ mesh, transform[12], transform[13], *listed });
        return;
    }
    ovra::object_set_transform(mesh, transform);
    ovra::object_render(mesh);
    ++m_KeyIconDraws;
}

void AncurveClass::DrawKeyIcons(const IconColours& last, ShaderPrograms& programs)
{
    // Each run of icons of one mesh goes in one instanced call, in the keys' order, so that overlapping icons
    // cover each other as before; a run the library cannot draw so is drawn icon by icon.
    const int icons = programs.Id(Program::Icons3d);
    const int instanced = programs.Id(Program::Icons3dInstanced);
    programs.Bind(instanced);
    ovra::gpu_program_set_uniform_4f(instanced, "VertParam00", 0.0f, 0.0f, 0.0f, 200.0f);
    std::vector<float> transforms, values;
    for (std::size_t first = 0; first < m_KeyIcons.size();) {
        std::size_t end = first + 1;
        // Only neighbours in the list are joined. Meshes A, A, B, A make three runs, not two,
        // since merging the last A with the first would draw it before B.
        while (end < m_KeyIcons.size() && m_KeyIcons[end].mesh == m_KeyIcons[first].mesh)
            ++end;
        transforms.clear();
        values.clear();
        for (std::size_t i = first; i < end; ++i) {
            const KeyIcon& icon = m_KeyIcons[i];
            float transform[16];
            SetIdentityTransform(transform);
            transform[12] = icon.x;
            transform[13] = icon.y;
            transforms.insert(transforms.end(), transform, transform + 16);
            // Eight floats go in for each icon, IconMat0 first and then IconMat1, in step with its
            // sixteen transform floats.
            values.insert(values.end(), icon.colours.mat0.begin(), icon.colours.mat0.end());
            values.insert(values.end(), icon.colours.mat1.begin(), icon.colours.mat1.end());
        }
        if (ovra::mesh_render_instances(m_KeyIcons[first].mesh, transforms.data(), values.data(), end - first, 2)) {
            ++m_KeyIconDraws;
        } else {
            // The fallback sets its colours on Icons3d, so that program must be bound for these
            // draws, and the instanced one bound again before the next run. Each icon counts as
            // its own draw call here.
            programs.Bind(icons);
            for (std::size_t i = first; i < end; ++i) {
                const KeyIcon& icon = m_KeyIcons[i];
                SetIconColour(programs, "IconMat0", icon.colours.mat0);
                SetIconColour(programs, "IconMat1", icon.colours.mat1);
                // transforms holds this run only, so the offset counts from first: in a run
                // starting at 5, icon 7 begins at float 32.
                ovra::object_set_transform(icon.mesh, transforms.data() + 16 * (i - first));
                ovra::object_render(icon.mesh);
                ++m_KeyIconDraws;
            }
            programs.Bind(instanced);
        }
        first = end;
    }
    // The program is left as drawing the icons one by one leaves it.
    programs.Bind(icons);
    SetIconColour(programs, "IconMat0", last.mat0);
    SetIconColour(programs, "IconMat1", last.mat1);
}

void AncurveClass::RenderCurves(
    const CurveViewMapping& view, const CurveViewSettings& settings, const DrawContext& context)
{
    // The lines are shared between curves, so the points of the curve drawn before must go first.
    // All three are filled again, hidden channels included; the choice of channels is made when
    // rendering.
    for (int line : context.channelLines)
        ovra::polyline_wideline_reset_points(line);
    // Samples are kept as SampleAnimCurve returned them, while ReadKey has turned key rotations
    // into degrees, so ValueToY is told when a sample is in radians.
    const bool radians = !IsTranslation();
    // Sample i is placed at this frame plus i: a start of 10.7 gives 10, 11, 12 and so on.
    const double first = std::floor(view.Start());
    for (std::size_t i = 0; i < m_Samples.size(); ++i) {
        const float x = static_cast<float>(view.TimeToX(first + static_cast<double>(i)));
        for (int c = 0; c < 3; ++c) {
            float point[4]
                = { x, static_cast<float>(view.ValueToY(m_Samples[i][static_cast<unsigned>(c)], radians)), 0.0f, 1.0f };
            KeyColour colour = kCurveChannelColours[c];
            int index = -1;
            ovra::polyline_wideline_add_point(
                context.channelLines[static_cast<std::size_t>(c)], point, colour.data(), &index);
        }
    }
    context.programs->Bind(context.programs->Id(Program::Color));
    const int shown = ShownChannels(settings);
    for (int channel : CurveViewMapping::ChannelOrder(m_PickedChannel))
        if ((shown & channel) != 0)
            ovra::object_render(
                context.channelLines[static_cast<std::size_t>(CurveViewMapping::ChannelIndex(channel))]);
}

void AncurveClass::RenderSampleDots(
    const CurveViewMapping& view, const CurveViewSettings& settings, int dotMesh, ShaderPrograms& programs)
{
    const std::optional<double> size = view.SampleDotSize();
    if (!size)
        return;
    const int icons = programs.Id(Program::Icons3d);
    programs.Bind(icons);
    ovra::gpu_program_set_uniform_4f(icons, "VertParam00", 0.0f, 0.0f, 0.0f, static_cast<float>(*size));
    ovra::gpu_program_set_uniform_4f(icons, "IconMat1", 1.0f, 0.0f, 0.0f, 1.0f);
    float transform[16];
    SetIdentityTransform(transform);
    const bool radians = !IsTranslation();
    const int shown = ShownChannels(settings);
    const std::array<int, 3> order = CurveViewMapping::ChannelOrder(m_PickedChannel);
    const double first = std::floor(view.Start());
    std::size_t nextKey = 0;
    for (std::size_t i = 0; i < m_Samples.size(); ++i) {
        const double frame = first + static_cast<double>(i);
        const double x = view.TimeToX(frame);
        // Keys are sorted by time: skip those before this frame, then see whether one stands on it.
        while (nextKey < m_Keys.size() && view.TimeToX(m_Keys[nextKey].time) < x)
            ++nextKey;
        bool keyed = false;
        // Exact equality works because a key on a whole frame goes through the same TimeToX with
        // the same number. A key at 12 hides the dots of frame 12, while one at 12.5 hides none.
        // nextKey stays put here, and the skipping loop moves it on at a later frame.
        for (std::size_t k = nextKey; k < m_Keys.size() && view.TimeToX(m_Keys[k].time) == x; ++k)
            keyed = true;
        // All channels of the frame are skipped together, since a key has a value, and so an icon,
        // on each shown channel.
        if (keyed)
            continue;
        transform[12] = static_cast<float>(x);
        for (int channel : order) {
            if ((shown & channel) == 0)
                continue;
            const int c = CurveViewMapping::ChannelIndex(channel);
            transform[13] = static_cast<float>(view.ValueToY(m_Samples[i][static_cast<unsigned>(c)], radians));
            SetIconColour(programs, "IconMat0", kCurveChannelColours[c]);
            ovra::object_set_transform(dotMesh, transform);
            ovra::object_render(dotMesh);
        }
    }
}

} // namespace velk::renderer
