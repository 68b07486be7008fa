#include "renderer/AncurveClass.h"

#include "ovra/ovra.h"
#include "renderer/BatchedMesh.h"
#include "renderer/ShaderPrograms.h"

#include <cmath>

namespace velk::renderer {

namespace {

using KeyColour = std::array<float, 4>;

const KeyColour kCurveChannelColours[3]
    = { { 1.0f, 0.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f, 1.0f }, { 0.0f, 0.0f, 1.0f, 1.0f } };
const KeyColour kKeyNearColour = { 1.0f, 1.0f, 0.0f, 1.0f };
const KeyColour kKeyHighlightColour = { 1.0f, 1.0f, 1.0f, 1.0f };
// Key icons are 200 pixels per unit of their mesh.
constexpr float kKeyIconSize = 200.0f;

// The icon program's two colours as the curve view last left them. A key near the mouse sets only one of them
// and shows the other as the previous icon left it; the batch follows the same rule, and the program's uniforms
// are left as separate draws would have left them.
struct IconColours {
    KeyColour first { 0.0f, 0.0f, 0.0f, 0.0f };
    KeyColour second { 0.0f, 0.0f, 0.0f, 0.0f };
};
IconColours gIconColours;

void SetIconUniforms(const IconColours& colours, float size)
{
    const int icons = ProgramId(Program::Icons3d);
    const KeyColour& a = colours.first;
    const KeyColour& b = colours.second;
    ovra::gpu_program_set_uniform_4f(icons, "VertParam00", 0.0f, 0.0f, 0.0f, size);
    ovra::gpu_program_set_uniform_4f(icons, "IconMat0", a[0], a[1], a[2], a[3]);
    ovra::gpu_program_set_uniform_4f(icons, "IconMat1", b[0], b[1], b[2], b[3]);
}

// Appends a camera-facing icon of the shape at (x, y) of the overlay camera, `size` pixels per unit of the mesh
// and flat in depth. Its vertex colours weigh its two colours by their red and green, as the icon program does.
void AddIcon(BatchedMesh& batch, const BatchShape* shape, float x, float y, float size, const KeyColour& first,
    const KeyColour& second)
{
    if (shape == nullptr || shape->Empty())
        return;
    const std::size_t start = batch.Append(*shape);
    const std::size_t vertices = shape->VertexCount();
    const bool coloured = shape->colors.size() >= shape->positions.size();
    float* position = batch.Positions(start);
    float* colour = batch.Colors(start);
    for (std::size_t v = 0; v < vertices; ++v, position += 4, colour += 4) {
        const float* from = &shape->positions[4 * v];
        position[0] = size * from[0] + x;
        position[1] = size * from[1] + y;
        position[2] = 0.0f;
        position[3] = 1.0f;
        const float r = coloured ? shape->colors[4 * v] : 0.0f;
        const float g = coloured ? shape->colors[4 * v + 1] : 0.0f;
        for (std::size_t c = 0; c < 4; ++c)
            colour[c] = r * first[c] + g * second[c];
    }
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
    if (context.icons == nullptr)
        return;
    // The dots, then the keys, in one draw that keeps their order.
    context.icons->Clear();
    AddSampleDots(view, settings, context);
    gIconColours.second = { 0.0f, 0.0f, 0.0f, 1.0f };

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
            const bool highlighted = key.inViewSelection && (key.manipulationMode & channel) != 0;
            AddKey(static_cast<float>(x), static_cast<float>(y), rectangle, at, radius * radius, highlighted,
                kCurveChannelColours[c], context);
        }
    }
    BindProgram(ProgramId(Program::Color));
    context.icons->Draw();
    SetIconUniforms(gIconColours, kKeyIconSize);
}

void AncurveClass::AddKey(double x, double y, const std::array<double, 4>& rectangle, const maths::Vec2& mouse,
    double squaredRadius, bool highlighted, const std::array<float, 4>& colour, const DrawContext& context)
{
    const double dx = x - mouse.x, dy = y - mouse.y;
    const bool inRectangle
        = context.rectangle.shown && x >= rectangle[0] && x <= rectangle[2] && y >= rectangle[1] && y <= rectangle[3];
    const bool translation = IsTranslation();
    // The icon's two colours: the first paints its red vertices, the second its green ones.
    IconColours& c = gIconColours;
    if (dx * dx + dy * dy <= squaredRadius || inRectangle) {
        (translation ? c.second : c.first) = kKeyNearColour;
    } else {
        c.first = c.second = colour;
    }
    if (highlighted) {
        if (translation)
            c.second = kKeyHighlightColour;
        c.first = kKeyHighlightColour;
    }
    const BatchShape* shape
        = translation ? context.translationKey : (highlighted ? context.selectedRotationKey : context.rotationKey);
    AddIcon(*context.icons, shape, static_cast<float>(x), static_cast<float>(y), kKeyIconSize, c.first, c.second);
}

void AncurveClass::RenderCurves(
    const CurveViewMapping& view, const CurveViewSettings& settings, const DrawContext& context)
{
    for (int line : context.channelLines)
        ovra::polyline_wideline_reset_points(line);
    const bool radians = !IsTranslation();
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
    BindProgram(ProgramId(Program::Color));
    const int shown = ShownChannels(settings);
    for (int channel : CurveViewMapping::ChannelOrder(m_PickedChannel))
        if ((shown & channel) != 0)
            ovra::object_render(
                context.channelLines[static_cast<std::size_t>(CurveViewMapping::ChannelIndex(channel))]);
}

void AncurveClass::AddSampleDots(
    const CurveViewMapping& view, const CurveViewSettings& settings, const DrawContext& context)
{
    const std::optional<double> size = view.SampleDotSize();
    if (!size)
        return;
    const bool radians = !IsTranslation();
    const int shown = ShownChannels(settings);
    const std::array<int, 3> order = CurveViewMapping::ChannelOrder(m_PickedChannel);
    const double first = std::floor(view.Start());
    gIconColours.second = { 1.0f, 0.0f, 0.0f, 1.0f };
    std::size_t nextKey = 0;
    for (std::size_t i = 0; i < m_Samples.size(); ++i) {
        const double frame = first + static_cast<double>(i);
        const double x = view.TimeToX(frame);
        // Keys are sorted by time: skip those before this frame, then see whether one stands on it.
        while (nextKey < m_Keys.size() && view.TimeToX(m_Keys[nextKey].time) < x)
            ++nextKey;
        bool keyed = false;
        for (std::size_t k = nextKey; k < m_Keys.size() && view.TimeToX(m_Keys[k].time) == x; ++k)
            keyed = true;
        if (keyed)
            continue;
        for (int channel : order) {
            if ((shown & channel) == 0)
                continue;
            const int c = CurveViewMapping::ChannelIndex(channel);
            const float y = static_cast<float>(view.ValueToY(m_Samples[i][static_cast<unsigned>(c)], radians));
            gIconColours.first = kCurveChannelColours[c];
            AddIcon(*context.icons, context.rotationKey, static_cast<float>(x), y, static_cast<float>(*size),
                gIconColours.first, gIconColours.second);
        }
    }
}

} // namespace velk::renderer
