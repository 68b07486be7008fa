#include "scenegraph/SGSpline.h"

#include "common/PrintMessage.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace velk::scenegraph {

namespace {
const char* const kControlPointsElement = "ControlPoints[";
} // namespace

SGSpline::SGSpline(int nodeType, const std::string& name, bool undoTracked)
    : SGBaseNode(nodeType, name, undoTracked)
{
    AddAttribute<double>("Frame", AttributeKind::Input, 0.0);
    AddAttribute<motionedit::AnimLayer::BlendingType>(
        "BlendingType", AttributeKind::Input, motionedit::AnimLayer::Additive);
    AddAttribute<double>("Weight", AttributeKind::Input, 1.0);
    AddAttribute<int>("Level", AttributeKind::Input, 0);
    AddAttribute<std::string>("AnimLayer", AttributeKind::Input, UpdatePolicy::Passive, std::string());
    m_FrameIn = Typed<double>("Frame");
    m_BlendingTypeIn = Typed<motionedit::AnimLayer::BlendingType>("BlendingType");
    m_WeightIn = Typed<double>("Weight");
}

bool SGSpline::UpdateInternals()
{
    m_Frame = m_FrameIn->GetValue();
    m_BlendingType = m_BlendingTypeIn->GetValue();
    m_Weight = m_WeightIn->GetValue();
    return true;
}

std::string SGSpline::ConnectedKeyUuid(SGBaseAttribute* attribute)
{
    if (attribute == nullptr || attribute->GetName().find(kControlPointsElement) == std::string::npos) {
        return std::string();
    }
    auto* element = dynamic_cast<SGAttribute<std::string>*>(attribute);
    return element != nullptr ? element->GetValue() : std::string();
}

SGBaseNode* SGSpline::ConnectedKey(SGBaseAttribute* attribute)
{
    const std::string uuid = ConnectedKeyUuid(attribute);
    return uuid.empty() ? nullptr : SceneGraph::GetInstance()->GetNode(uuid);
}

void SGSpline::OnInputDisconnected(SGBaseAttribute* attribute)
{
    if (attribute == nullptr || attribute->GetName().find(kControlPointsElement) == std::string::npos) {
        return;
    }
    if (auto* element = dynamic_cast<SGAttribute<std::string>*>(attribute)) {
        element->SetValue(std::string());
    }
}

SGSpline::~SGSpline() = default;

void SGSpline::OnInputWritten(SGBaseAttribute& attribute)
{
    // An element given another key by a write (a document read, an undo) stays clean: what was read of it goes.
    if (attribute.IsArrayElement()) {
        m_KeyTimes.reset();
    }
}

SGAttribute<double>* SGSpline::KnotOf(SGBaseAttribute* element)
{
    if (element->GetSource() == nullptr) {
        return nullptr;
    }
    auto* uuid = dynamic_cast<SGAttribute<std::string>*>(element);
    SGBaseNode* key = uuid != nullptr ? SceneGraph::GetInstance()->GetNode(uuid->GetValue()) : nullptr;
    return key != nullptr ? dynamic_cast<SGAttribute<double>*>(key->GetAttribute("KnotValue")) : nullptr;
}

void SGSpline::ReadKeyTimes()
{
    if (m_KeyTimes == nullptr) {
        m_KeyTimes = std::make_unique<KeyTimes>();
    }
    std::vector<KeyTime>& sorted = m_KeyTimes->sorted;
    sorted.clear();
    const std::vector<SGBaseAttribute*>& elements = m_ControlPoints->Elements();
    for (std::size_t place = 0; place < elements.size(); ++place) {
        SGAttribute<double>* knot = KnotOf(elements[place]);
        const double time = knot != nullptr ? knot->GetValue() : std::nan("");
        // A time that is not a number stands at no frame.
        if (!std::isnan(time)) {
            sorted.push_back({ time, place, elements[place] });
        }
    }
    std::sort(sorted.begin(), sorted.end(),
        [](const KeyTime& a, const KeyTime& b) { return a.time < b.time || (a.time == b.time && a.place < b.place); });
    m_KeyTimes->readAt = ElementChanges();
}

std::string SGSpline::KeyAt(double frame, double tolerance)
{
    if (m_ControlPoints == nullptr) {
        return std::string();
    }
    // A key changed since is pulled first, as reading its element would: a pull that finds the key's uuid unchanged
    // leaves the element dirty until the next one. From then on a change of a key's time or of the connections
    // turns an element dirty again, which ElementChanges counts.
    for (int pass = 0; pass < 2 && HasDirtyElement(); ++pass) {
        PullDirtyElements(*m_ControlPoints);
    }
    const bool settled = !HasDirtyElement();
    if (!settled || m_KeyTimes == nullptr || m_KeyTimes->readAt != ElementChanges()) {
        ReadKeyTimes();
    }
    // The times within twice the tolerance bound the search; the test is the exact one.
    const std::vector<KeyTime>& sorted = m_KeyTimes->sorted;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), frame - 2.0 * tolerance,
        [](const KeyTime& key, double time) { return key.time < time; });
    const KeyTime* first = nullptr;
    for (; it != sorted.end() && it->time <= frame + 2.0 * tolerance; ++it) {
        if (std::fabs(it->time - frame) < tolerance && (first == nullptr || it->place < first->place)) {
            first = &*it;
        }
    }
    std::string key;
    if (first != nullptr) {
        key = static_cast<SGAttribute<std::string>*>(first->element)->GetValue();
    }
    if (!settled) {
        // An element that stays dirty cannot tell when its key changes: nothing read is kept.
        m_KeyTimes.reset();
    }
    return key;
}

void SGSpline::PullControlPoints()
{
    // This runs at every evaluation of the curve, which a frame change makes while every key stays clean.
    if (m_ControlPoints != nullptr) {
        PullDirtyElements(*m_ControlPoints);
    }
}

void SGSpline::ReportBlendingType(const char* source, int line)
{
    common::PrintMessage(3, "%s(%d): ", source, line);
    common::PrintMessage(3, "An anim curve should have a blending type.\n");
}

} // namespace velk::scenegraph
