/*
 * Copies an animation curve's keys and samples out of the scene graph, and answers mouse picks,
 * rectangle selections and range queries about it. Update fills m_Keys, which GetValueRange works
 * from, so its answer is as old as the last full update; PickKey and GetKeysInRect read the scene
 * afresh through GetControlPoints and ReadKey. A control point without a key name makes all three
 * scene readers give up on the whole curve, while a named key that cannot be read is just skipped.
 */
#include "renderer/AncurveClass.h"

#include "command/AnimLayerImpl.h"
#include "command/logger/Logger.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace velk::renderer {

namespace {

constexpr int kCurveChannels[3]
    = { CurveViewMapping::kChannelX, CurveViewMapping::kChannelY, CurveViewMapping::kChannelZ };

// The cast gives null both for a missing attribute and for one of another type; value then stays
// as it was, so callers can preset a default.
template <typename T> bool ReadKeyValue(scenegraph::SGBaseNode& key, const char* name, T& value)
{
    auto* attribute = dynamic_cast<scenegraph::SGAttribute<T>*>(key.GetAttribute(name));
    if (attribute == nullptr)
        return false;
    value = attribute->GetValue();
    return true;
}

bool ListHasKey(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

AncurveClass::AncurveClass(const std::string& uuid, int nodeType)
    : m_NodeType(nodeType)
{
    m_Uuid = uuid;
    SetType(nodeType);
}

// Packs the flags of this curve's kind into bits: X and Z shown without Y gives 1 | 0 | 4 = 5.
int AncurveClass::ShownChannels(const CurveViewSettings& settings) const
{
    const std::array<bool, 3>& shown = IsTranslation() ? settings.translation : settings.rotation;
    return (shown[0] ? 1 : 0) | (shown[1] ? 2 : 0) | (shown[2] ? 4 : 0);
}

// Lists key names in the order of the array elements; nothing here sorts them by time. An element
// without a name sets damaged but still goes into the list as an empty string, so callers check
// damaged first.
std::vector<std::string> AncurveClass::GetControlPoints(bool& damaged) const
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    std::vector<std::string> keys;
    damaged = false;
    for (const std::string& element : graph->GetConnectedArrayElements(m_Uuid, "ControlPoints")) {
        auto* value = dynamic_cast<scenegraph::SGAttribute<std::string>*>(graph->GetAttribute(element));
        std::string key = value != nullptr ? value->GetValue() : std::string();
        if (key.empty())
            damaged = true;
        keys.push_back(std::move(key));
    }
    return keys;
}

// Fails only when the node or its KnotValue cannot be read. The later reads ignore their result,
// so a missing transform, rotation or mode yields the default made just before it.
// manipulationMode may be null.
bool AncurveClass::ReadKey(const std::string& keyUuid, double& time, maths::Real3& value, int* manipulationMode) const
{
    // One node look-up for the key's three values: the curve view reads every key of a curve each update.
    scenegraph::SGBaseNode* key = scenegraph::SceneGraph::GetInstance()->GetNode(keyUuid);
    if (key == nullptr || !ReadKeyValue(*key, "KnotValue", time))
        return false;
    if (IsTranslation()) {
        maths::Matrix4x4 world;
        ReadKeyValue(*key, "WorldTransform", world);
        value = world.GetTranslation();
    } else {
        maths::QuatExpMap rotation;
        ReadKeyValue(*key, "WorldRotation", rotation);
        value = rotation.GetExpMap() * CurveViewMapping::kDegreesPerRadian;
    }
    if (manipulationMode != nullptr) {
        scene::KeyManipulationMode mode = scene::KeyManipulationMode::None;
        ReadKeyValue(*key, "KeyManipulationMode", mode);
        *manipulationMode = static_cast<int>(mode);
    }
    return true;
}

bool AncurveClass::Update(const CurveViewSettings& settings, const std::vector<std::string>& selectedKeys)
{
    if (!m_Shown)
        return true;
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    bool visible = true;
    graph->GetAttributeValue(m_Uuid, "Visible", visible);
    if (!visible)
        return true;

    // Cleared before the damage check, so that a damaged curve holds no keys and GetValueRange
    // leaves its range and view alone.
    m_Keys.clear();
    bool damaged = false;
    const std::vector<std::string> points = GetControlPoints(damaged);
    m_Damaged = damaged;
    if (damaged) {
        // A scene file can hold a control point that names no key; the curve is left out rather than drawn,
        // picked or framed with a hole in it.
        m_Samples.clear();
        // One report per object: a later sound update clears m_Damaged but not this flag, so the
        // message is not repeated.
        if (!m_DamageReported) {
            m_DamageReported = true;
            std::string name;
            graph->GetAttributeValue(m_Uuid, "Name", name);
            command::gLogger.Report(QStringLiteral("The animation curve \"%1\" has a control point without its key "
                                                   "and is left out of the curve view.")
                                        .arg(QString::fromStdString(name.empty() ? m_Uuid : name)),
                QStringLiteral("The scene file may be damaged: key the channels of this curve again, or open a "
                               "saved copy of the scene."),
                command::Logger::Error);
        }
        return false;
    }

    for (const std::string& uuid : points) {
        Key key;
        double time = 0.0;
        maths::Real3 value;
        if (!ReadKey(uuid, time, value, &key.manipulationMode))
            continue;
        key.time = static_cast<float>(time);
        key.value = { static_cast<float>(value.x), static_cast<float>(value.y), static_cast<float>(value.z) };
        key.inViewSelection = ListHasKey(selectedKeys, uuid);
        m_Keys.push_back(key);
    }
    // GetValueRange takes neighbours by index and RenderSampleDots walks the keys once beside the
    // frames; both need them in time order.
    std::sort(m_Keys.begin(), m_Keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });

    m_SampleStart = static_cast<int>(settings.start);
    // Both bounds are cut to whole frames and the request runs five past the end: 10.7 to 50.2
    // asks for 10 and 55.
    m_Samples = command::AnimLayerImpl::SampleAnimCurve(m_Uuid, m_SampleStart, static_cast<int>(settings.end) + 5);
    return true;
}

// candidates must not be empty, as front() is used unchecked; PickKey returns earlier when nothing
// was near. The time stands for the key: an equal time counts as picking the same key again.
void AncurveClass::ChooseChannel(const std::vector<int>& candidates, double time)
{
    const auto has = [&candidates](int channel) {
        return std::find(candidates.begin(), candidates.end(), channel) != candidates.end();
    };
    if (candidates.size() == 1) {
        m_PickedChannel = candidates.front();
    } else if (time != m_PickedTime) {
        if (!has(m_PickedChannel))
            m_PickedChannel = candidates.front();
    } else if (m_PickedChannel == -1 || !has(m_PickedChannel)) {
        m_PickedChannel = candidates.front();
    } else {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i] != m_PickedChannel)
                continue;
            if (i + 1 == candidates.size()) {
                m_PickedChannel = candidates.front();
                break;
            }
            m_PickedChannel = candidates[i + 1];
            // Jumps over the entry just chosen. With 1, 2, 4 listed and 1 picked, the next pass
            // would otherwise match 2, then 4, and wrap back to 1.
            ++i;
        }
    }
    m_PickedTime = time;
}

AncurveClass::PickedKey AncurveClass::PickKey(
    const maths::Vec2& mouse, const CurveViewMapping& view, const CurveViewSettings& settings, double radius)
{
    const int shown = ShownChannels(settings);
    bool damaged = false;
    const std::vector<std::string> points = GetControlPoints(damaged);
    if (shown == 0 || damaged)
        return {};
    const maths::Vec2 at = view.MouseToView(mouse.x, mouse.y);
    double best = (radius + 4.0) * (radius + 4.0);
    std::vector<int> candidates;
    PickedKey result;
    double pickedTime = -1.0;
    for (const std::string& uuid : points) {
        double time = 0.0;
        maths::Real3 value;
        if (!ReadKey(uuid, time, value, nullptr))
            continue;
        const double x = view.TimeToX(time);
        if (view.IsRightOfPlot(x))
            continue;
        for (int c = 0; c < 3; ++c) {
            if ((shown & kCurveChannels[c]) == 0)
                continue;
            const double dx = x - at.x, dy = view.ValueToY(value[static_cast<unsigned>(c)]) - at.y;
            const double d = dx * dx + dy * dy;
            // Equality counts, so coinciding channels of one key are all listed. Squared distances
            // of 50, 20 and 20 in turn list three channels, and the key is taken from the last.
            if (d <= best) {
                candidates.push_back(kCurveChannels[c]);
                result.uuid = uuid;
                pickedTime = time;
                best = d;
            }
        }
    }
    // A miss forgets the last pick, so the next hit starts from its first candidate.
    if (candidates.empty()) {
        m_PickedChannel = -1;
        m_PickedTime = -1.0;
        return {};
    }
    ChooseChannel(candidates, pickedTime);
    result.channel = m_PickedChannel;
    return result;
}

void AncurveClass::GetKeysInRect(const CurveViewMapping& view, const CurveViewRectangle& rectangle,
    const CurveViewSettings& settings, std::vector<KeyInRect>& keys)
{
    m_PickedChannel = -1;
    const maths::Vec2 a = view.MouseToView(rectangle.x0, rectangle.y0),
                      b = view.MouseToView(rectangle.x1, rectangle.y1);
    double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    double bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
    // A rectangle of 3 by 4 becomes 23 by 24, so that a mere click can catch a key; 12 by 0 stays
    // as it is.
    if (right - left < 10.0 && top - bottom < 10.0) {
        left -= 10.0;
        right += 10.0;
        bottom -= 10.0;
        top += 10.0;
    }
    const int shown = ShownChannels(settings);
    bool damaged = false;
    const std::vector<std::string> points = GetControlPoints(damaged);
    if (damaged)
        return;
    for (const std::string& uuid : points) {
        double time = 0.0;
        maths::Real3 value;
        if (!ReadKey(uuid, time, value, nullptr))
            continue;
        const double x = view.TimeToX(time);
        if (view.IsRightOfPlot(x) || x < left || x > right)
            continue;
        int mask = 0;
        for (int c = 0; c < 3; ++c) {
            const double y = view.ValueToY(value[static_cast<unsigned>(c)]);
            if ((shown & kCurveChannels[c]) != 0 && y >= bottom && y <= top)
                mask |= kCurveChannels[c];
        }
        if (mask != 0)
            keys.push_back({ uuid, mask });
    }
}

void AncurveClass::GetValueRange(bool selectedOnly, const CurveViewSettings& settings, double startFrame,
    double endFrame, float& minValue, float& maxValue, double& viewStart, double& viewEnd) const
{
    const int shown = ShownChannels(settings);
    // The bounds start crossed, so that three cases can be told apart after the loop. In a view
    // from 0 to 100, keys at 20 and 60 end with t0 = 20 and t1 = 60, a single key at 30 gives 30
    // for both, and no qualifying key leaves 100 and 0.
    double t0 = viewEnd, t1 = viewStart, previous = viewStart, next = viewEnd;
    const auto widen = [&minValue, &maxValue](float value) {
        minValue = std::min(minValue, value);
        maxValue = std::max(maxValue, value);
    };
    for (std::size_t i = 0; i < m_Keys.size(); ++i) {
        const Key& key = m_Keys[i];
        if (selectedOnly && !key.inViewSelection)
            continue;
        // A selected key counts only on the channels it moves: shown 7 with mode 2 leaves Y.
        const int qualifying = selectedOnly ? (shown & key.manipulationMode) : shown;
        const Key* before = i > 0 ? &m_Keys[i - 1] : nullptr;
        const Key* after = i + 1 < m_Keys.size() ? &m_Keys[i + 1] : nullptr;
        for (int c = 0; c < 3; ++c) {
            if ((qualifying & kCurveChannels[c]) == 0)
                continue;
            widen(key.value[static_cast<std::size_t>(c)]);
            if (selectedOnly && before != nullptr)
                widen(before->value[static_cast<std::size_t>(c)]);
            if (selectedOnly && after != nullptr)
                widen(after->value[static_cast<std::size_t>(c)]);
        }
        if (qualifying == 0)
            continue;
        t0 = std::min(t0, static_cast<double>(key.time));
        t1 = std::max(t1, static_cast<double>(key.time));
        if (before != nullptr)
            previous = before->time;
        if (after != nullptr)
            next = after->time;
    }
    double from = 0.0, to = 0.0;
    if (t0 < t1) {
        from = t0;
        to = t1;
    } else if (t0 == t1) {
        // A single time has no width, so the view reaches to the neighbours: a key at 30 between
        // keys at 10 and 50 gives 10 to 50. A side without a neighbour keeps the view's bound.
        from = previous;
        to = next;
    } else {
        return;
    }
    viewStart = std::max(startFrame, from);
    viewEnd = std::min(endFrame, to);
}

} // namespace velk::renderer
