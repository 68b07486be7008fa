/*
 * Connects the JSON commands of the object word "node" to the functions of command::Node. Each
 * constructor hands Callback the command's identity, its declared parameters and its result type;
 * each Execute finds its keys, converts the texts that need it, makes one call into the command
 * layer and wraps the outcome with Reply. A missing key, or an integer that does not read, ends
 * the command with a failed reply before the layer is called. The helpers in node_commands hold
 * the steps several commands share, and AddNodeCommands at the end creates the objects for the
 * engine's list.
 */
#include "jsonengine/NodeCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Node.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/RequiredKeys.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace velk::jsonengine::node {

namespace node_commands {

using Flag = bool (*)(const std::string&, bool);
using Query = std::string (*)(const std::string&);

// A JSON form from the layer, as the indented text the panels read (one member per line, keys sorted).
std::string IndentedJson(const QJsonObject& object)
{
    // Relies on the default format of toJson, which is Indented.
    return QJsonDocument(object).toJson().toStdString();
}

// Three components echoed as read, the way the wrappers show a vector: "[0.50, -1.00, 2.00]".
std::string VectorEcho(double x, double y, double z)
{
    return "[" + TwoDecimals(x) + ", " + TwoDecimals(y) + ", " + TwoDecimals(z) + "]";
}

// A query by uuid alone, whose text the layer answers directly.
std::string AnswerQuery(const Callback& command, const Parameters& parameters, const char* missingText, Query query)
{
    // Only absence is tested: a "uuid" with an empty text counts as present and goes on to the
    // layer. The failure text comes from the caller because the commands word it differently.
    const auto uuid = parameters.find("uuid");
    if (uuid == parameters.end()) {
        return command.Reply(false, missingText);
    }
    return command.Reply(true, query(uuid->second));
}

// Active and visible: a lenient switch sent, "true" only when the node's flag holds true afterwards.
std::string SetFlag(
    const Callback& command, const Parameters& parameters, const char* key, const char* missingText, Flag setter)
{
    // Holds pointers to the texts inside `parameters`, not copies, so they are valid only as long
    // as that map is left unchanged. The slots follow the key list: the uuid in 0, the switch in
    // 1.
    std::array<const std::string*, 2> texts {};
    std::string failure;
    if (!FindRequiredKeys<2>(
            command, parameters, { { { "uuid", "need a UUID" }, { key, missingText } } }, texts, failure)) {
        return failure;
    }
    // The response is built from what the setter returns, not from the switch that was sent, so
    // sending a true switch can be answered with "false".
    return command.Reply(true, BoolText(setter(*texts[0], ReadLenientSwitch(*texts[1]))));
}

// The uuid, three decimals under `names` and the space, in that order; false with `failure` set when a key is
// absent or the space does not read as an integer.
bool ReadTransform(const Callback& command, const Parameters& parameters, const std::array<RequiredKey, 5>& keys,
    std::string& uuid, maths::Real3& vector, int& space, std::string& failure)
{
    // The positions are a contract with the callers: slot 0 is the uuid, 1 to 3 are the x, y and z
    // components, 4 is the space. A caller that lists its keys in another order would still
    // compile but have its values mixed up.
    std::array<const std::string*, 5> texts {};
    if (!FindRequiredKeys<5>(command, parameters, keys, texts, failure)) {
        return false;
    }
    // Checked before `uuid` and `vector` are written, so a space that does not read leaves those
    // two as the caller had them.
    if (!Integer::Read(*texts[4], space)) {
        // Names the key literally, so both callers must keep "space" as their fifth key for the
        // message to be right.
        failure = command.Reply(false, Integer::Invalid("space"));
        return false;
    }
    uuid = *texts[0];
    vector = maths::Real3(ReadDecimal(*texts[1]), ReadDecimal(*texts[2]), ReadDecimal(*texts[3]));
    return true;
}

} // namespace node_commands

// The first two texts are the pair the engine registers, so {"object": "node", "command":
// "exists"} reaches this class, and changing either cuts off whoever sends it. The list and the
// last text declare the parameters and the result type; the engine does not check a call against
// them, which is why Execute looks for its keys itself.
Exists::Exists()
    : Callback("node", "exists", { { "uuid", "string" } }, "boolean")
{
}

std::string Exists::Execute(const Parameters& parameters)
{
    // Does its own lookup instead of using AnswerQuery, which takes only layer functions that
    // return a string; this result still has to pass through BoolText.
    const auto uuid = parameters.find("uuid");
    if (uuid == parameters.end()) {
        return Reply(false, "need an UUID");
    }
    return Reply(true, BoolText(command::Node::Exists(uuid->second)));
}

GetName::GetName()
    : Callback("node", "getName", { { "uuid", "string" } }, "string")
{
}

std::string GetName::Execute(const Parameters& parameters)
{
    // The layer function is passed as a plain pointer, so its signature must stay exactly that of
    // the Query alias: one constant string reference in, a string out.
    return node_commands::AnswerQuery(*this, parameters, "need a UUID to getName", &command::Node::GetName);
}

GetType::GetType()
    : Callback("node", "getType", { { "uuid", "string" } }, "string")
{
}

std::string GetType::Execute(const Parameters& parameters)
{
    return node_commands::AnswerQuery(*this, parameters, "need an uuid", &command::Node::GetType);
}

GetInfos::GetInfos()
    : Callback("node", "getInfos", { { "uuid", "string" } }, "string")
{
}

std::string GetInfos::Execute(const Parameters& parameters)
{
    const auto uuid = parameters.find("uuid");
    if (uuid == parameters.end()) {
        return Reply(false, "need an uuid");
    }
    // The layer's JSON object becomes text inside the reply's response, so a reader has to parse
    // twice: first the reply, then the response.
    return Reply(true, node_commands::IndentedJson(command::Node::GetInfos(uuid->second)));
}

GetAttributeInfos::GetAttributeInfos()
    : Callback("node", "getAttributeInfos", { { "uuid", "string" }, { "attName", "string" } }, "string")
{
}

std::string GetAttributeInfos::Execute(const Parameters& parameters)
{
    std::array<const std::string*, 2> texts {};
    std::string failure;
    // Fills the texts in the order of this list, so the uuid is in slot 0 and the attribute name
    // in slot 1 for the call below.
    if (!FindRequiredKeys<2>(
            *this, parameters, { { { "uuid", "need an uuid" }, { "attName", "need an attName" } } }, texts, failure)) {
        return failure;
    }
    return Reply(true, node_commands::IndentedJson(command::Node::GetAttributeInfos(*texts[0], *texts[1])));
}

GetConnectedNodes::GetConnectedNodes()
    : Callback("node", "getConnectedNodes",
        { { "uuid", "string" }, { "selfAttName", "string" }, { "othersAttName", "string" } }, "variantList")
{
}

std::string GetConnectedNodes::Execute(const Parameters& parameters)
{
    std::array<const std::string*, 3> texts {};
    std::string failure;
    if (!FindRequiredKeys<3>(*this, parameters,
            { { { "uuid", "need an UUID" }, { "selfAttName", "need an selfAttName" },
                { "othersAttName", "need an othersAttName" } } },
            texts, failure)) {
        return failure;
    }
    // All three arguments are strings, so the compiler would not notice the two attribute names
    // being swapped: the node's own comes first, that of the others second.
    return Reply(true, UuidListResponse(command::Node::GetConnectedNodes(*texts[0], *texts[1], *texts[2])));
}

SetName::SetName()
    : Callback("node", "setName", { { "uuid", "string" }, { "name", "string" } }, "void")
{
}

std::string SetName::Execute(const Parameters& parameters)
{
    std::array<const std::string*, 2> texts {};
    std::string failure;
    if (!FindRequiredKeys<2>(*this, parameters,
            { { { "uuid", "need a UUID to SetName" }, { "name", "need a name to SetName" } } }, texts, failure)) {
        return failure;
    }
    // Whatever the layer makes of the call, the reply repeats the name as it was sent. A caller
    // that needs the name the node now holds has to ask getName.
    command::Node::SetName(*texts[0], *texts[1]);
    return Reply(true, *texts[1]);
}

SetActive::SetActive()
    : Callback("node", "setActive", { { "uuid", "string" }, { "active", "boolean" } }, "string")
{
}

std::string SetActive::Execute(const Parameters& parameters)
{
    // The key, its missing text and the setter must belong together. SetActive and SetVisible have
    // the same signature, so passing the wrong one here would compile and switch the other flag.
    return node_commands::SetFlag(*this, parameters, "active", "need a active parameter", &command::Node::SetActive);
}

SetVisible::SetVisible()
    : Callback("node", "setVisible", { { "uuid", "string" }, { "visible", "boolean" } }, "string")
{
}

std::string SetVisible::Execute(const Parameters& parameters)
{
    return node_commands::SetFlag(*this, parameters, "visible", "need a visible parameter", &command::Node::SetVisible);
}

SetAttributeValue::SetAttributeValue()
    : Callback("node", "setAttributeValue", { { "uuid", "string" }, { "attName", "string" }, { "attValue", "string" } },
        "string")
{
}

std::string SetAttributeValue::Execute(const Parameters& parameters)
{
    // The value stays the text it came as; unlike setRotation, this command converts nothing
    // before the layer gets it.
    std::array<const std::string*, 3> texts {};
    std::string failure;
    if (!FindRequiredKeys<3>(*this, parameters,
            { { { "uuid", "need an uuid" }, { "attName", "need an attName" }, { "attValue", "need an attValue" } } },
            texts, failure)) {
        return failure;
    }
    // The panels learn nothing from the outcome: an attribute that does not read the text keeps its value. A
    // refused rotation answers with the reason the user read.
    std::string refusal;
    command::Node::SetAttributeValue(*texts[0], *texts[1], *texts[2], &refusal);
    // An empty refusal is the sole sign of success here, so the string must start empty and any
    // text the layer puts in it turns the reply into a failed one.
    return refusal.empty() ? Reply(true, "Done") : Reply(false, refusal);
}

// "space" is read although not declared, as the wrappers have always sent it.
SetRotation::SetRotation()
    : Callback("node", "setRotation",
        { { "uuid", "string" }, { "rx", "float" }, { "ry", "float" }, { "rz", "float" }, { "space", "int" } }, "void")
{
}

std::string SetRotation::Execute(const Parameters& parameters)
{
    std::string uuid;
    maths::Real3 rotation;
    int space = 0;
    std::string failure;
    // On false only `failure` has a meaning; the uuid and the vector have not been filled, so the
    // return must come before the layer call.
    if (!node_commands::ReadTransform(*this, parameters,
            { { { "uuid", "need an UUID" }, { "rx", "need a rx value" }, { "ry", "need a ry value" },
                { "rz", "need a rz value" }, { "space", "need a space" } } },
            uuid, rotation, space, failure)) {
        return failure;
    }
    // The three components are wrapped together in a QuatExpMap, the form the layer takes for a
    // rotation, whereas setTranslation passes its Real3 unchanged.
    command::Node::SetRotation(uuid, maths::QuatExpMap(rotation), space);
    // Echoes the components read from the request, not a rotation read back from the node.
    return Reply(true, node_commands::VectorEcho(rotation.x, rotation.y, rotation.z));
}

SetTranslation::SetTranslation()
    : Callback("node", "setTranslation",
        { { "uuid", "string" }, { "tx", "float" }, { "ty", "float" }, { "tz", "float" } }, "void")
{
}

std::string SetTranslation::Execute(const Parameters& parameters)
{
    std::string uuid;
    maths::Real3 translation;
    int space = 0;
    std::string failure;
    // Shares its reading with setRotation, so the space is required here too: a request without it
    // is answered "need a space" and the node is not moved.
    if (!node_commands::ReadTransform(*this, parameters,
            { { { "uuid", "need an UUID" }, { "tx", "need a tx value" }, { "ty", "need a ty value" },
                { "tz", "need a tz value" }, { "space", "need a space" } } },
            uuid, translation, space, failure)) {
        return failure;
    }
    command::Node::SetTranslation(uuid, translation, space);
    // With tx "1", ty "2.5" and tz "0" the response is "[1.00, 2.50, 0.00]". The layer received
    // the unrounded values; the two decimals are for the reply alone.
    return Reply(true, node_commands::VectorEcho(translation.x, translation.y, translation.z));
}

SetRotationOrder::SetRotationOrder()
    : Callback("node", "setRotationOrder", { { "uuid", "string" }, { "rotationOrder", "integer" } }, "string")
{
}

std::string SetRotationOrder::Execute(const Parameters& parameters)
{
    std::array<const std::string*, 2> texts {};
    std::string failure;
    if (!FindRequiredKeys<2>(*this, parameters,
            { { { "uuid", "need a UUID to set rotation order" }, { "rotationOrder", "need a rotation order" } } },
            texts, failure)) {
        return failure;
    }
    int order = 0;
    // A text that is not an integer is refused here, before the layer is called; the range is left
    // to the layer.
    if (!Integer::Read(*texts[1], order)) {
        return Reply(false, Integer::Invalid("rotationOrder"));
    }
    // A negative order reaches the layer as a large unsigned one, which it refuses as it refuses 6.
    command::Node::SetRotationOrder(*texts[0], static_cast<unsigned>(order));
    // The order is formatted as a decimal, so 3 is answered as "3.00"; a reader that expects "3"
    // has to convert it.
    return Reply(true, TwoDecimals(static_cast<double>(order)));
}

} // namespace velk::jsonengine::node

namespace velk::jsonengine {

void AddNodeCommands(CallbackList& list)
{
    using namespace node;
    // The engine can find only the commands handed to it in such a list, so a new node class also
    // needs a line here. Ownership moves into the list with each object. The entries are sorted by
    // class name, and their order carries over to the list they are appended to.
    list.push_back(std::make_unique<Exists>());
    list.push_back(std::make_unique<GetAttributeInfos>());
    list.push_back(std::make_unique<GetConnectedNodes>());
    list.push_back(std::make_unique<GetInfos>());
    list.push_back(std::make_unique<GetName>());
    list.push_back(std::make_unique<GetType>());
    list.push_back(std::make_unique<SetActive>());
    list.push_back(std::make_unique<SetAttributeValue>());
    list.push_back(std::make_unique<SetName>());
    list.push_back(std::make_unique<SetRotation>());
    list.push_back(std::make_unique<SetRotationOrder>());
    list.push_back(std::make_unique<SetTranslation>());
    list.push_back(std::make_unique<SetVisible>());
}

} // namespace velk::jsonengine
