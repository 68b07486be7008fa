/*
 * Reads and writes typed attributes of scene graph nodes. Set takes a request through the rules of
 * its SettingRecord in a fixed order: NaN test, adjustment, comparison and refusal, then the
 * write, its side writes and the status. Read, Write and Set share one lookup, which treats a
 * missing node and an unsuitable attribute alike. The templates are defined here, so other sources
 * can link only the types instantiated at the end.
 */
#include "command/SettingSetter.h"

#include "command/logger/Logger.h"
#include "scene/Color.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <cmath>

namespace velk::command {

namespace {

constexpr double kSettingTolerance = 1e-05;

template <typename V> scenegraph::SGAttribute<V>* SettingAttribute(const std::string& node, const char* attribute)
{
    scenegraph::SGBaseNode* found = scenegraph::SceneGraph::GetInstance()->GetNode(node);
    if (found == nullptr) {
        return nullptr;
    }
    // The cast also gives nullptr when the attribute holds another type, so asking for an int
    // where a double is stored counts as missing.
    return dynamic_cast<scenegraph::SGAttribute<V>*>(found->GetAttribute(attribute));
}

// Catches the types that have no NaN; for double and Color the plain overloads below win over the
// template.
template <typename V> bool SettingHasNaN(const V&)
{
    return false;
}

bool SettingHasNaN(const double& value)
{
    return std::isnan(value);
}

bool SettingHasNaN(const scene::Color& color)
{
    return std::isnan(color.GetR()) || std::isnan(color.GetG()) || std::isnan(color.GetB()) || std::isnan(color.GetA());
}

template <typename V> bool SettingNear(const V& a, const V& b)
{
    return a == b;
}

bool SettingNear(const double& a, const double& b)
{
    // The bound is exclusive: 1.0 and 1.000005 are near, 1.0 and 1.00002 are not. A NaN on either
    // side compares false, so an accepted NaN counts as different.
    return std::fabs(a - b) < kSettingTolerance;
}

template <typename V> bool SettingEqual(SettingEquality rule, const V& a, const V& b)
{
    switch (rule) {
    case SettingEquality::Exact:
        return a == b;
    case SettingEquality::Tolerance:
        return SettingNear(a, b);
    case SettingEquality::Never:
        return false;
    }
    // Reached only by a rule outside the enumerators; it then acts like Never.
    return false;
}

template <typename V> V RefuseSetting(const SettingRecord<V>& record, const V& current, CommandStatus& status)
{
    if (record.error != nullptr) {
        gLogger.Report(QString::fromUtf8(record.error), QString::fromUtf8(record.solution), Logger::Warning);
    }
    status = status::Rejected;
    return current;
}

} // namespace

template <typename V> V SettingSetter::Read(const std::string& node, const char* attribute, const V& fallback)
{
    scenegraph::SGAttribute<V>* found = SettingAttribute<V>(node, attribute);
    return found != nullptr ? found->GetValue() : fallback;
}

template <typename V> bool SettingSetter::Write(const std::string& node, const char* attribute, const V& value)
{
    scenegraph::SGAttribute<V>* found = SettingAttribute<V>(node, attribute);
    if (found == nullptr) {
        return false;
    }
    // Unlike Set, this neither tests for NaN nor compares, so an equal value is written and
    // recorded again.
    found->SetValue(value);
    scenegraph::SceneGraph::GetInstance()->RecordModification(found);
    return true;
}

template <typename V>
V SettingSetter::Set(const SettingRecord<V>& record, const std::string& node, const V& value, CommandStatus& status)
{
    scenegraph::SGAttribute<V>* attribute = SettingAttribute<V>(node, record.attribute);
    if (attribute == nullptr) {
        return value;
    }
    const V current = attribute->GetValue();
    // Tested before the adjustment, so adjust and refuses see a NaN only if the record accepts it.
    if (SettingHasNaN(value) && record.nan != SettingNaN::Accept) {
        if (record.nan == SettingNaN::RefuseSilently) {
            status = status::Rejected;
            return current;
        }
        return RefuseSetting(record, current, status);
    }
    // From here on the rules judge the adjusted value: if adjust turns 10.4 into 10 and 10 is
    // stored, the request counts as equal and nothing is written.
    const V wanted = record.adjust != nullptr ? record.adjust(node, value) : value;
    const bool equal = SettingEqual(record.equality, wanted, current);
    // Matters when the stored value itself breaks the refusal rule: with compareFirst, setting it
    // again gives equalStatus, without it the request is rejected.
    if (record.compareFirst && equal) {
        status = record.equalStatus;
        return current;
    }
    if (record.refuses != nullptr && record.refuses(node, wanted)) {
        return RefuseSetting(record, current, status);
    }
    if (equal) {
        status = record.equalStatus;
        return current;
    }
    attribute->SetValue(wanted);
    scenegraph::SceneGraph::GetInstance()->RecordModification(attribute);
    // Runs only after a real write, so equal and refused requests leave the coupled attributes
    // alone.
    if (record.sideWrites != nullptr) {
        record.sideWrites(node, wanted);
    }
    status = status::Changed;
    return wanted;
}

#define VELK_SETTING_TYPE(V)                                                                                           \
    template V SettingSetter::Set<V>(const SettingRecord<V>&, const std::string&, const V&, CommandStatus&);           \
    template V SettingSetter::Read<V>(const std::string&, const char*, const V&);                                      \
    template bool SettingSetter::Write<V>(const std::string&, const char*, const V&);

// A setting of a new value type needs its own line here, or its calls from other sources fail to
// link.
VELK_SETTING_TYPE(bool)
VELK_SETTING_TYPE(int)
VELK_SETTING_TYPE(double)
VELK_SETTING_TYPE(scene::Color)
VELK_SETTING_TYPE(scene::GhostsViewMode)
VELK_SETTING_TYPE(scene::LightType)
VELK_SETTING_TYPE(scene::NumIKMode)
VELK_SETTING_TYPE(scene::PFIKMode)
VELK_SETTING_TYPE(scene::SketchingMode)
VELK_SETTING_TYPE(scene::Space)
VELK_SETTING_TYPE(scene::StreamingJointOrientMode)
VELK_SETTING_TYPE(scene::StreamingMode)
VELK_SETTING_TYPE(scene::TrackingMode)

#undef VELK_SETTING_TYPE

} // namespace velk::command
