#pragma once

// The value types an attribute can hold, each with its type text, its JSON form (scene
// file, undo records, attribute replies to the interface) and its text form (the
// set-attribute-from-string command). The converters keep no state, report nothing and
// take no lock; the attribute that calls them holds its own mutex.

#include "scenegraph/SGDiffOperation.h"

#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "motionedit/AnimLayer.h"
#include "scene/Color.h"
#include "scene/Mesh.h"
#include "scene/Polyline.h"
#include "scene/SceneEnumerations.h"
#include "scene/sketch/Stroke.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cstdint>
#include <istream>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk::scenegraph {

// A value's form: TypeText, ToJson, FromJson and FromText. There is no
// generic form, so an attribute of a type without one does not compile.
template <typename T, typename Enable = void> struct SGValueForm;

// The type text of T: "Integer" for every scalar, a plural text for each list.
template <typename T> std::string ValueTypeName(const T& value);

// The JSON value written under "value".
template <typename T> QJsonValue ValueToJson(const T& value);

// Fills `target` from `json`; a JSON value of the wrong kind reads as zeros, empty
// texts and lists. False only for a malformed Matrix4x4 (the target may then be
// partly written and must not be stored).
template <typename T> bool ValueFromJson(const QJsonValue& json, T& target);

// Reads one value from its text form: numbers in the classic locale, booleans as the
// words true and false, lists as "[" elements separated by "," "]". A std::string
// takes the whole text. When the text does not parse, `target` keeps its value and
// the result is false; a list keeps the elements read before the first failure.
template <typename T> bool ValueFromString(const std::string& text, T& target);

using StringStrokePair = std::pair<std::string, scene::Stroke>;

template <typename T> struct IsList : std::false_type {
};
template <typename E> struct IsList<std::vector<E>> : std::true_type {
};

// Number readers shared by the forms. A value that is not a JSON number reads as 0;
// so does an integer that is not integral or does not fit in 32 bits.
double JsonNumber(const QJsonValue& json);
double JsonArrayNumber(const QJsonArray& array, int index);
std::int32_t JsonInteger(const QJsonValue& json);

// Type texts of the enumerations. `Signed` says whether the text form reads a signed
// number (only the rotation order does).
template <typename E> struct SGEnumTypeText;

#define VELK_SG_ENUM_TYPE_TEXT(Type, Text, IsSigned)                                                                   \
    template <> struct SGEnumTypeText<Type> {                                                                          \
        static constexpr const char* Value = Text;                                                                     \
        static constexpr bool Signed = IsSigned;                                                                       \
    };

VELK_SG_ENUM_TYPE_TEXT(motionedit::AnimLayer::BlendingType, "BlendingType", false)
VELK_SG_ENUM_TYPE_TEXT(scene::Brush, "Brush", false)
VELK_SG_ENUM_TYPE_TEXT(scene::GhostsViewMode, "GhostsViewMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::KeyManipulationMode, "KeyManipulationMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::KeyTangentMode, "KeyTangentMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::LightType, "LightType", false)
VELK_SG_ENUM_TYPE_TEXT(scene::ManipulationMode, "ManipulationMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::MirrorDirection, "MirrorDirection", false)
VELK_SG_ENUM_TYPE_TEXT(scene::MirrorOperation, "MirrorOperation", false)
VELK_SG_ENUM_TYPE_TEXT(scene::MirrorPlane, "MirrorPlane", false)
VELK_SG_ENUM_TYPE_TEXT(scene::NumIKMode, "NumIKMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::PFIKMode, "PFIKMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::PinningMode, "PinningMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::Projection, "Projection", false)
VELK_SG_ENUM_TYPE_TEXT(scene::RefPoseMode, "RefPoseMode", false)
VELK_SG_ENUM_TYPE_TEXT(maths::Real3::RotationOrder, "RotationOrder", true)
VELK_SG_ENUM_TYPE_TEXT(scene::SketchingMode, "SketchingMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::Space, "Space", false)
VELK_SG_ENUM_TYPE_TEXT(scene::StreamingJointOrientMode, "StreamingJointOrientMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::StreamingMode, "StreamingMode", false)
VELK_SG_ENUM_TYPE_TEXT(scene::TrackingMode, "TrackingMode", false)

#undef VELK_SG_ENUM_TYPE_TEXT

// Type texts of the lists, by element type.
template <typename E> struct SGListTypeText;

#define VELK_SG_LIST_TYPE_TEXT(Type, Text)                                                                             \
    template <> struct SGListTypeText<Type> {                                                                          \
        static constexpr const char* Value = Text;                                                                     \
    };

VELK_SG_LIST_TYPE_TEXT(int, "Integers")
VELK_SG_LIST_TYPE_TEXT(unsigned int, "Unsigned Integers")
VELK_SG_LIST_TYPE_TEXT(float, "Floats")
VELK_SG_LIST_TYPE_TEXT(std::string, "Strings")
VELK_SG_LIST_TYPE_TEXT(maths::Real3, "Real3s")
VELK_SG_LIST_TYPE_TEXT(maths::Quaternion, "Quaternions")
VELK_SG_LIST_TYPE_TEXT(maths::Matrix4x4, "Matrix4x4s")
VELK_SG_LIST_TYPE_TEXT(scene::Color, "Colors")
VELK_SG_LIST_TYPE_TEXT(scene::Stroke, "Strokes")
VELK_SG_LIST_TYPE_TEXT(StringStrokePair, "StringStrokePairs")
VELK_SG_LIST_TYPE_TEXT(scene::Mesh::WeightsInfos, "WeightsInfos")
VELK_SG_LIST_TYPE_TEXT(SGDiffOperation, "DiffOperations")

#undef VELK_SG_LIST_TYPE_TEXT

// Forms of the single values; defined in SGValueTypes.cpp. Element-only types
// (float, strokes, pairs, skin weights, operations) have no type text of their own.
#define VELK_SG_DECLARE_ELEMENT_FORM(Type)                                                                             \
    static QJsonValue ToJson(const Type& value);                                                                       \
    static bool FromJson(const QJsonValue& json, Type& target);                                                        \
    static void FromText(std::istream& stream, Type& target);

#define VELK_SG_DECLARE_VALUE_FORM(Type)                                                                               \
    template <> struct SGValueForm<Type> {                                                                             \
        static std::string TypeText();                                                                                 \
        VELK_SG_DECLARE_ELEMENT_FORM(Type)                                                                             \
    };

#define VELK_SG_DECLARE_ELEMENT_ONLY_FORM(Type)                                                                        \
    template <> struct SGValueForm<Type> {                                                                             \
        VELK_SG_DECLARE_ELEMENT_FORM(Type)                                                                             \
    };

VELK_SG_DECLARE_VALUE_FORM(bool)
VELK_SG_DECLARE_VALUE_FORM(int)
VELK_SG_DECLARE_VALUE_FORM(unsigned int)
VELK_SG_DECLARE_VALUE_FORM(double)
VELK_SG_DECLARE_VALUE_FORM(std::string)
VELK_SG_DECLARE_VALUE_FORM(maths::Real3)
VELK_SG_DECLARE_VALUE_FORM(maths::Vec2)
VELK_SG_DECLARE_VALUE_FORM(maths::Quaternion)
VELK_SG_DECLARE_VALUE_FORM(maths::QuatExpMap)
VELK_SG_DECLARE_VALUE_FORM(maths::Matrix4x4)
VELK_SG_DECLARE_VALUE_FORM(maths::Matrix4x4Gen)
VELK_SG_DECLARE_VALUE_FORM(scene::Color)
VELK_SG_DECLARE_ELEMENT_ONLY_FORM(float)
VELK_SG_DECLARE_ELEMENT_ONLY_FORM(SGDiffOperation)
VELK_SG_DECLARE_VALUE_FORM(scene::Polyline)
VELK_SG_DECLARE_ELEMENT_ONLY_FORM(scene::Stroke)
VELK_SG_DECLARE_ELEMENT_ONLY_FORM(StringStrokePair)
VELK_SG_DECLARE_ELEMENT_ONLY_FORM(scene::Mesh::WeightsInfos)

#undef VELK_SG_DECLARE_VALUE_FORM
#undef VELK_SG_DECLARE_ELEMENT_ONLY_FORM
#undef VELK_SG_DECLARE_ELEMENT_FORM

// Enumerations: their number, stored without a range test.
template <typename E> struct SGValueForm<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string TypeText() { return SGEnumTypeText<E>::Value; }
    static QJsonValue ToJson(const E& value) { return QJsonValue(static_cast<int>(value)); }
    static bool FromJson(const QJsonValue& json, E& target)
    {
        target = static_cast<E>(JsonInteger(json));
        return true;
    }
    static void FromText(std::istream& stream, E& target)
    {
        if constexpr (SGEnumTypeText<E>::Signed) {
            std::int32_t number = 0;
            stream >> number;
            target = static_cast<E>(number);
        } else {
            std::uint32_t number = 0;
            stream >> number;
            target = static_cast<E>(static_cast<std::int32_t>(number));
        }
    }
};

// Lists: the element forms mapped over the elements.
template <typename E> struct SGValueForm<std::vector<E>> {
    static std::string TypeText() { return SGListTypeText<E>::Value; }

    static QJsonValue ToJson(const std::vector<E>& value)
    {
        QJsonArray array;
        for (const E& element : value) {
            array.append(SGValueForm<E>::ToJson(element));
        }
        return array;
    }

    // A refused entry (a malformed matrix) is skipped; a non-array gives an empty list.
    static bool FromJson(const QJsonValue& json, std::vector<E>& target)
    {
        target.clear();
        const QJsonArray array = json.toArray();
        target.reserve(static_cast<std::size_t>(array.size()));
        for (const QJsonValue& entry : array) {
            E element {};
            if (SGValueForm<E>::FromJson(entry, element)) {
                target.push_back(std::move(element));
            }
        }
        return true;
    }

    // "[" element ("," element)* "]". An element is kept only when a character
    // follows it: the text "[1,2" gives the single element 1.
    static void FromText(std::istream& stream, std::vector<E>& target)
    {
        target.clear();
        char c = 0;
        if (!(stream >> c) || c != '[') {
            return;
        }
        while (!stream.eof()) {
            E element {};
            SGValueForm<E>::FromText(stream, element);
            if (stream.fail() || stream.eof()) {
                return;
            }
            target.push_back(std::move(element));
            if (!(stream >> c) || c != ',') {
                return;
            }
        }
    }
};

template <typename T> std::string ValueTypeName(const T&)
{
    return SGValueForm<T>::TypeText();
}

template <typename T> QJsonValue ValueToJson(const T& value)
{
    return SGValueForm<T>::ToJson(value);
}

template <typename T> bool ValueFromJson(const QJsonValue& json, T& target)
{
    return SGValueForm<T>::FromJson(json, target);
}

template <typename T> bool ValueFromString(const std::string& text, T& target)
{
    if constexpr (std::is_same_v<T, std::string>) {
        target = text;
        return true;
    } else {
        std::istringstream stream(text);
        stream.imbue(std::locale::classic());
        stream >> std::boolalpha;
        T value = target;
        SGValueForm<T>::FromText(stream, value);
        if (stream.fail() && !IsList<T>::value) {
            return false;
        }
        target = std::move(value);
        return true;
    }
}

} // namespace velk::scenegraph
