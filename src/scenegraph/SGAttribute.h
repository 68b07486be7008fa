#pragma once

#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGExactEquality.h"
#include "scenegraph/SGValueEquality.h"
#include "scenegraph/SGValueTypes.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace velk::scenegraph {

// Values that place joints: a pull takes them to the bit, and an output keeps them so. Skipping a change within the
// type's tolerance would keep whatever an earlier frame or a solve left there, and a pose would depend on how its frame
// was reached.
template <typename T>
constexpr bool kPulledExactly = std::is_floating_point_v<T> || std::is_same_v<T, maths::Real3> || std::is_same_v<T, maths::Quaternion> || std::is_same_v<T, maths::QuatExpMap> || std::is_same_v<T, maths::Matrix4x4> || std::is_same_v<T, std::vector<maths::Quaternion>> || std::is_same_v<T, std::vector<maths::QuatExpMap>> || std::is_same_v<T, std::vector<maths::Matrix4x4>>;

inline bool PulledValuesEqual(const maths::QuatExpMap& a, const maths::QuatExpMap& b)
{
    return ExactlyEqual(a, b) && ExactlyEqual(a.GetQuaternion(), b.GetQuaternion());
}

template <typename T> bool PulledValuesEqual(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, std::vector<maths::QuatExpMap>>) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
            return PulledValuesEqual(x, y);
        });
    } else if constexpr (kPulledExactly<T>) {
        return ExactlyEqual(a, b);
    } else {
        return ValuesEqual(a, b);
    }
}

// An attribute holding a value of type T. Reading a dirty value brings it up to date first: an input pulls
// from its source, an output evaluates its node. Writing a changed input marks its node, and everything
// downstream, dirty.
template <typename T> class SGAttribute : public SGBaseAttribute {
public:
    using ValueType = T;

    SGAttribute(const std::string& name, AttributeKind kind, UpdatePolicy policy, SGBaseNode* owner, const T& value)
        : SGBaseAttribute(name, kind, policy, owner)
        , m_Value(value)
    {
    }

    T GetValue()
    {
        NoteRead();
        std::unique_lock<SGValueLock> lock(Mutex());
        if (IsDirty()) {
            // The update runs with this lock free: an input pulling through a chain would otherwise hold one
            // lock per node of it, and an output's node writes this very attribute while it evaluates.
            Clean();
            lock.unlock();
            if (IsInput()) {
                UpdateFromSource(GetSource());
            } else if (GetNode() != nullptr) {
                GetNode()->Evaluate();
            }
            lock.lock();
        }
        return m_Value;
    }

    // For a reader holding the scene mutex, under which no other thread writes a value (a save writing the whole
    // scene): brought up to date as GetValue does, then read in place, without this attribute's lock or a copy.
    const T& ValueUnderSceneLock()
    {
        if (IsDirty()) {
            GetValue();
        }
        return m_Value;
    }

    void SetValue(const T& value) { Write(value); }

    // The value held now, as a record takes it: never brought up to date, so that nothing is evaluated, which the
    // threads taking an undo baseline must not do.
    T HeldValue() { return StoredValue(); }

    // Called without this attribute's lock: the source is read first, then the value stored under it.
    void UpdateFromSource(SGBaseAttribute* source)
    {
        // Nearly every source holds this very type: its exact type is checked first, which costs a fraction of
        // the cast's search and runs at every pull of a connected input.
        if (source != nullptr && typeid(*source) == typeid(SGAttribute<T>)) {
            StoreFromSource(static_cast<SGAttribute<T>*>(source)->GetValue());
            return;
        }
        if (auto* typed = dynamic_cast<SGAttribute<T>*>(source)) {
            StoreFromSource(typed->GetValue());
            return;
        }
        if constexpr (std::is_enum_v<T>) {
            // An integer source is read as the enumerator of the same number, as a file's number is.
            if (auto* integer = dynamic_cast<SGAttribute<int>*>(source)) {
                StoreFromSource(static_cast<T>(integer->GetValue()));
            }
        }
    }

    QJsonObject ToJson() override
    {
        const T value = GetValue();
        QJsonObject json;
        json.insert("uuid", QString::fromStdString(GetUuid()));
        json.insert("name", QString::fromStdString(GetName()));
        json.insert("sourceHub", QString::fromStdString(GetSourceHub()));
        json.insert("type", QString::fromStdString(ValueTypeName(value)));
        json.insert("value", ValueToJson(value));
        json.insert(
            "attachedNode", QString::fromStdString(GetNode() != nullptr ? GetNode()->GetUuid() : std::string()));
        json.insert("inboundAttribute",
            QString::fromStdString(GetSource() != nullptr ? GetSource()->GetUuid() : std::string()));
        QJsonArray outbound;
        for (SGBaseAttribute* destination : GetDestinations()) {
            outbound.append(QString::fromStdString(destination->GetUuid()));
        }
        json.insert("outboundAttributes", outbound);
        return json;
    }

    QJsonValue JsonValue(std::string& typeText) override
    {
        const T value = GetValue();
        typeText = ValueTypeName(value);
        return ValueToJson(value);
    }

    QJsonObject ConnectionToJson() override
    {
        QJsonObject json;
        if (GetSource() != nullptr) {
            json.insert("source", QString::fromStdString(GetSource()->GetUuid()));
            json.insert("destination", QString::fromStdString(GetUuid()));
        }
        return json;
    }

    void SetFromJson(const QJsonValue& json) override
    {
        T value = StoredValue();
        if (ValueFromJson(json, value)) {
            SetReadValue(value);
        }
        SettleAfterRead();
    }

    // The two halves of SetFromJson, for a document reader that decodes the value itself: the value read, then
    // the dirty flag as a read leaves it, which also follows a refused value.
    void SetReadValue(const T& value)
    {
        SetValue(value);
        StoreExactly(value);
    }

    // The same for a value the reader gives up: a value the write takes is moved in, and then held exactly already.
    void SetReadValue(T&& value)
    {
        if (!Write(std::move(value))) {
            // Not taken, so still whole.
            StoreExactly(value);
        }
    }

    void SettleAfterRead()
    {
        if (IsInput() && GetSource() != nullptr) {
            Clean();
        } else {
            MarkDirty();
        }
    }

    void SetFromString(const std::string& text) override
    {
        if constexpr (std::is_same_v<T, std::string>) {
            SetValue(text);
        } else {
            T value = StoredValue();
            ValueFromString(text, value);
            SetValue(value);
            MarkDirty();
        }
    }

    // A clean value, as a curve's keys are from one frame to the next, is neither read nor copied.
    void Pull() override
    {
        if (IsDirty()) {
            GetValue();
        }
    }

    // One allocation holds the copy and its count: a baseline takes one for every attribute of the scene. Most of
    // them hold one of a few values (defaults, identity transforms, a type's name), so a copy taken on this thread
    // a moment ago is given again when it reads the same: it is never changed, and compares and writes the same.
    std::shared_ptr<const SGValueSnapshot> TakeSnapshot() override
    {
        T value = StoredValue();
        if constexpr (kSharesSnapshots) {
            if (SharesSnapshotOf(value)) {
                thread_local RecentSnapshots recent;
                for (const std::shared_ptr<const Snapshot>& snapshot : recent.snapshots) {
                    if (snapshot != nullptr && ExactlyEqual(snapshot->m_Value, value)) {
                        return snapshot;
                    }
                }
                auto made = std::make_shared<const Snapshot>(std::move(value));
                recent.snapshots[recent.next] = made;
                recent.next = (recent.next + 1) % recent.snapshots.size();
                return made;
            }
        }
        return std::make_shared<const Snapshot>(std::move(value));
    }

    // A copy of a value of this attribute's type that it does not hold: a node's kept value of it.
    std::shared_ptr<const SGValueSnapshot> SnapshotOf(T value) const
    {
        return std::make_shared<const Snapshot>(std::move(value));
    }

    bool SameAs(const SGValueSnapshot& snapshot) override
    {
        const auto* typed = dynamic_cast<const Snapshot*>(&snapshot);
        std::lock_guard<SGValueLock> lock(Mutex());
        return typed != nullptr && ExactlyEqual(m_Value, typed->m_Value);
    }

    bool AcceptsSource(const SGBaseAttribute& source) const override
    {
        if (dynamic_cast<const SGAttribute<T>*>(&source) != nullptr) {
            return true;
        }
        if constexpr (std::is_enum_v<T>) {
            return dynamic_cast<const SGAttribute<int>*>(&source) != nullptr;
        }
        return false;
    }

    // Null when this is not a hub (a log line says so) or when the node already has an attribute of the
    // requested name: the node keeps its own.
    SGBaseAttribute* AddArrayElement(const std::string& name) override
    {
        if (!IsArrayInput()) {
            ReportNotAHub();
            return nullptr;
        }
        // The hub's value seeds the element as it stands: no lock, no evaluation.
        auto* element
            = new SGAttribute<T>(NextElementName(name), AttributeKind::ArrayElement, GetPolicy(), GetNode(), m_Value);
        element->SetSourceHub(UuidText());
        if (GetNode() != nullptr && !GetNode()->InsertAttribute(element)) {
            delete element;
            return nullptr;
        }
        AppendElement(element);
        return element;
    }

private:
    // Types whose copies that compare exactly equal also write the same text, and are small enough that a few kept
    // back on each thread cost nothing.
    static constexpr bool kSharesSnapshots
        = std::is_arithmetic_v<
              T> || std::is_same_v<T, std::string> || std::is_same_v<T, maths::Real3> || std::is_same_v<T, maths::Quaternion> || std::is_same_v<T, maths::QuatExpMap> || std::is_same_v<T, maths::Matrix4x4>;
    static bool SharesSnapshotOf(const T& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return value.size() <= kLongestSharedText;
        } else {
            return true;
        }
    }
    static constexpr std::size_t kLongestSharedText = 64;

    class Snapshot;
    struct RecentSnapshots {
        std::array<std::shared_ptr<const Snapshot>, 8> snapshots;
        std::size_t next = 0;
    };

    class Snapshot : public SGValueSnapshot {
    public:
        explicit Snapshot(T value)
            : m_Value(std::move(value))
        {
        }

        QJsonValue ToJson(std::string& typeText) const override
        {
            typeText = ValueTypeName(m_Value);
            return ValueToJson(m_Value);
        }

        bool SameValue(const SGValueSnapshot& other) const override
        {
            const auto* typed = dynamic_cast<const Snapshot*>(&other);
            return typed != nullptr && ExactlyEqual(m_Value, typed->m_Value);
        }

        T m_Value;
    };

    // SetValue's write. True when the value was stored, which only then takes it from an rvalue.
    template <typename V> bool Write(V&& value)
    {
        if (IsInput() && !AdmitChange("an attribute write")) {
            return false;
        }
        const bool stored = WriteLocked(std::forward<V>(value));
        // Told without the lock, which the node may take again to read the value.
        if (IsInput() && GetNode() != nullptr) {
            GetNode()->OnInputWritten(*this);
        }
        return stored;
    }

    template <typename V> bool WriteLocked(V&& value)
    {
        std::lock_guard<SGValueLock> lock(Mutex());
        // An output holds what its node computed, to the bit: one left within tolerance of a value computed for an
        // earlier frame would make the pose depend on the frames shown before.
        if (IsInput() ? !ValuesEqual(value, m_Value) : !PulledValuesEqual(value, m_Value)) {
            Clean();
            m_Value = std::forward<V>(value);
            // Marking takes no attribute lock, so it may run under this one. A Passive input marks its node
            // too: only changes arriving from upstream are ignored.
            if (IsInput()) {
                NoteInputChange();
                NoteValueChange();
                if (GetNode() != nullptr) {
                    GetNode()->MarkDirty();
                }
            }
            return true;
        }
        if (IsDirty()) {
            Clean();
        }
        return false;
    }

    void StoreFromSource(const T& value)
    {
        std::lock_guard<SGValueLock> lock(Mutex());
        if (!PulledValuesEqual(value, m_Value)) {
            Clean();
            m_Value = value;
            NoteValueChange();
        }
    }

    // Some value types compare within a tolerance, and a write within it is skipped; what a document or an undo
    // record holds is still the value to keep, or undo would leave what a curve last wrote there.
    void StoreExactly(const T& value)
    {
        std::lock_guard<SGValueLock> lock(Mutex());
        if (!ExactlyEqual(value, m_Value)) {
            m_Value = value;
            if (IsInput()) {
                NoteInputChange();
                NoteValueChange();
                if (GetNode() != nullptr) {
                    GetNode()->MarkDirty();
                }
            }
        }
    }

    T StoredValue()
    {
        std::lock_guard<SGValueLock> lock(Mutex());
        return m_Value;
    }

    T m_Value;
};

// The value types that most nodes hold are compiled once, in SGAttribute.cpp, rather than again in every
// source that creates or reads such an attribute.
#define VELK_SG_COMMON_ATTRIBUTE_TYPES(X)                                                                              \
    X(bool)                                                                                                            \
    X(int)                                                                                                             \
    X(unsigned int)                                                                                                    \
    X(double)                                                                                                          \
    X(std::string)                                                                                                     \
    X(maths::Real3)                                                                                                    \
    X(maths::Vec2)                                                                                                     \
    X(maths::Quaternion)                                                                                               \
    X(maths::QuatExpMap)                                                                                               \
    X(maths::Matrix4x4)                                                                                                \
    X(maths::Matrix4x4Gen)                                                                                             \
    X(scene::Color)                                                                                                    \
    X(std::vector<std::string>)                                                                                        \
    X(std::vector<int>)                                                                                                \
    X(std::vector<float>)                                                                                              \
    X(std::vector<maths::Real3>)                                                                                       \
    X(std::vector<maths::Quaternion>)                                                                                  \
    X(std::vector<maths::Matrix4x4>)

#define VELK_SG_DECLARE_ATTRIBUTE_INSTANCE(Type) extern template class SGAttribute<Type>;
VELK_SG_COMMON_ATTRIBUTE_TYPES(VELK_SG_DECLARE_ATTRIBUTE_INSTANCE)
#undef VELK_SG_DECLARE_ATTRIBUTE_INSTANCE

} // namespace velk::scenegraph
