/*
 * Flattens a parsed FBX element tree into objects, connections and property templates, and checks
 * the model links and material layers before Assimp reads the file. ReadFile and Parse both start
 * from an empty list and hand the document to ReadHeader, which reads each section it finds.
 * Queries go through maps keyed by id and by link end, and return pointers into the object vector,
 * which hold only until the list is read again or destroyed. CheckForImport works on the same
 * lists, so it needs a successful read first.
 */
#include "platform/fbx/FbxObjectList.h"

#include <algorithm>
#include <set>
#include <utility>

namespace velk::platform::fbx {

namespace {

// An index past the end and a value of another kind both give an empty string, so callers test
// only for emptiness.
std::string TextAt(const FbxElement& element, std::size_t index)
{
    return index < element.values.size() && element.values[index].kind == FbxValue::Kind::Text
        ? element.values[index].text
        : std::string();
}

// "Model::Hips" in text files, "Hips\0\1Model" in binary ones: the name without its class.
std::string PlainName(const std::string& fullName)
{
    // The length is given because "\0\1" taken as a C string ends at its first byte; the search
    // would then be for an empty string, match at 0 and blank every name.
    const std::size_t binary = fullName.find(std::string("\0\1", 2));
    if (binary != std::string::npos) {
        return fullName.substr(0, binary);
    }
    const std::size_t text = fullName.find("::");
    return text == std::string::npos ? fullName : fullName.substr(text + 2);
}

// "P" entries hold name, type, label and flags before the values; the older "Property" ones lack the label.
void ReadProperties(const FbxElement& owner, std::vector<FbxProperty>& out)
{
    // Should an element hold both lists, the "Properties70" entries come first and win in lookups
    // that stop at the first match.
    for (const char* list : { "Properties70", "Properties60" }) {
        const FbxElement* properties = owner.Find(list);
        if (properties == nullptr) {
            continue;
        }
        // The count goes by the list's name, not the entry's: in "Properties70" an entry of 7
        // values keeps the last 3.
        const std::size_t first = std::string(list) == "Properties70" ? 4 : 3;
        for (const FbxElement& entry : properties->children) {
            if ((entry.name != "P" && entry.name != "Property") || TextAt(entry, 0).empty()) {
                continue;
            }
            FbxProperty property;
            property.name = TextAt(entry, 0);
            property.type = TextAt(entry, 1);
            // An entry without values is still kept; Real then returns its fallback.
            if (entry.values.size() > first) {
                property.values.assign(entry.values.begin() + static_cast<std::ptrdiff_t>(first), entry.values.end());
            }
            out.push_back(std::move(property));
        }
    }
}

// Binary files hold the indices in the element's array, 7.x text files in its "a" child; 6.x text files list them
// as the element's values.
std::vector<std::int64_t> MaterialIndices(const FbxElement& materials)
{
    // An "a" child settles the matter even when its array is empty; the other forms are tried only
    // without one.
    if (const FbxElement* contents = materials.Find("a")) {
        return contents->integers;
    }
    if (!materials.integers.empty()) {
        return materials.integers;
    }
    std::vector<std::int64_t> indices;
    for (const FbxValue& value : materials.values) {
        if (value.kind == FbxValue::Kind::Integer) {
            indices.push_back(value.integer);
        }
    }
    return indices;
}

// The range is tested before the cast, so narrowing to int loses nothing. A missing, non-numeric,
// negative or too large value gives 0, which callers cannot tell from a stated 0.
int SmallInteger(const FbxElement* element)
{
    if (element == nullptr || element->values.empty() || !element->values[0].IsNumber()) {
        return 0;
    }
    const std::int64_t value = element->values[0].AsInteger();
    return value >= 0 && value <= 100000 ? static_cast<int>(value) : 0;
}

} // namespace

double FbxProperty::Real(std::size_t index, double fallback) const
{
    return index < values.size() && values[index].IsNumber() ? values[index].AsReal() : fallback;
}

const FbxProperty* FbxObject::FindProperty(const std::string& propertyName) const
{
    for (const FbxProperty& property : properties) {
        if (property.name == propertyName) {
            return &property;
        }
    }
    return nullptr;
}

// ReadObjects stores no empty texts, so for its objects an empty result means that the key is
// absent.
std::string FbxObject::Text(const std::string& key) const
{
    const auto found = texts.find(key);
    return found == texts.end() ? std::string() : found->second;
}

bool FbxObjectList::ReadFile(const std::string& path, std::string& error)
{
    FbxDocument document;
    // Parsing goes into a local document, so a failure leaves the list as it was. Only after
    // success is the list reset, as ReadHeader appends to what is there.
    if (!document.ReadFile(path, error)) {
        return false;
    }
    *this = FbxObjectList();
    ReadHeader(document);
    return true;
}

bool FbxObjectList::Parse(const std::string& bytes, std::string& error)
{
    FbxDocument document;
    if (!document.Parse(bytes, error)) {
        return false;
    }
    *this = FbxObjectList();
    ReadHeader(document);
    return true;
}

void FbxObjectList::ReadHeader(const FbxDocument& document)
{
    m_Format = document.GetFormat();
    m_Version = document.GetVersion();
    m_StatedArrayBytes = document.GetStatedArrayBytes();
    if (const FbxElement* header = document.Find("FBXHeaderExtension")) {
        if (const FbxElement* stamp = header->Find("CreationTimeStamp")) {
            // Set as soon as the stamp element exists, even if its fields are missing and stay 0.
            m_CreationTimeStamp.present = true;
            m_CreationTimeStamp.year = SmallInteger(stamp->Find("Year"));
            m_CreationTimeStamp.month = SmallInteger(stamp->Find("Month"));
            m_CreationTimeStamp.day = SmallInteger(stamp->Find("Day"));
            m_CreationTimeStamp.hour = SmallInteger(stamp->Find("Hour"));
            m_CreationTimeStamp.minute = SmallInteger(stamp->Find("Minute"));
            m_CreationTimeStamp.second = SmallInteger(stamp->Find("Second"));
        }
    }
    if (const FbxElement* settings = document.Find("GlobalSettings")) {
        ReadProperties(*settings, m_GlobalSettings);
    }
    if (const FbxElement* definitions = document.Find("Definitions")) {
        ReadDefinitions(*definitions);
    }
    if (const FbxElement* objects = document.Find("Objects")) {
        ReadObjects(*objects);
    }
    // Must follow ReadObjects: links given by name are looked up in m_ByFullName, and while that
    // is empty each of them would resolve to 0, the root.
    if (const FbxElement* connections = document.Find("Connections")) {
        ReadConnections(*connections);
    }
}

void FbxObjectList::ReadObjects(const FbxElement& objects)
{
    for (const FbxElement& element : objects.children) {
        FbxObject object;
        object.className = element.name;
        // Position of the full name among the values: 1 when an id stands before it, else 0. The
        // subclass comes right after the name.
        std::size_t next = 0;
        // Without an id the first object gets -1, and one read after 4 kept objects gets -5, so 0
        // stays free for the root.
        if (!element.values.empty() && element.values[0].kind == FbxValue::Kind::Integer) {
            object.id = element.values[0].integer;
            next = 1;
        } else {
            // Older text files have no ids: number the objects ourselves, below any id a file could use.
            object.id = -static_cast<std::int64_t>(m_Objects.size()) - 1;
        }
        const std::string fullName = TextAt(element, next);
        object.name = PlainName(fullName);
        object.subclass = TextAt(element, next + 1);
        if (object.subclass.empty()) {
            if (const FbxElement* type = element.Find("TypeFlags")) {
                object.subclass = TextAt(*type, 0);
            }
        }
        ReadProperties(element, object.properties);
        for (const FbxElement& child : element.children) {
            // emplace keeps the first text when several children share a name.
            if (!TextAt(child, 0).empty()) {
                object.texts.emplace(child.name, TextAt(child, 0));
            }
            if (child.name.compare(0, 12, "LayerElement") != 0) {
                continue;
            }
            if (child.name == "LayerElementMaterial") {
                FbxMaterialLayer layer;
                if (const FbxElement* mapping = child.Find("MappingInformationType")) {
                    layer.mapping = TextAt(*mapping, 0);
                }
                // A layer without "Materials" is kept with no indices, and CheckMaterialLayers
                // lets it pass.
                if (const FbxElement* materials = child.Find("Materials")) {
                    layer.indices = MaterialIndices(*materials);
                }
                object.materialLayers.push_back(std::move(layer));
            }
            for (const FbxElement& entry : child.children) {
                if (!TextAt(entry, 0).empty()) {
                    object.texts.emplace(child.name + "." + entry.name, TextAt(entry, 0));
                }
            }
        }
        // The first object with an id wins. A repeat is dropped before any map records it, so the
        // maps and m_Objects stay in step.
        if (m_ById.count(object.id) != 0) {
            continue;
        }
        // The size before push_back is the index this object will get. An index is stored, not a
        // pointer, because the vector may reallocate as it grows.
        m_ById[object.id] = m_Objects.size();
        if (!fullName.empty()) {
            // Keyed by the full name, since "Model::A" and "Material::A" share the plain name "A".
            // The first object of a repeated full name keeps it.
            m_ByFullName.emplace(fullName, object.id);
        }
        m_Objects.push_back(std::move(object));
    }
}

void FbxObjectList::ReadDefinitions(const FbxElement& definitions)
{
    for (const FbxElement& type : definitions.children) {
        if (type.name != "ObjectType") {
            continue;
        }
        for (const FbxElement& entry : type.children) {
            if (entry.name == "PropertyTemplate") {
                // operator[] creates the list on first use, so templates with the same key add to
                // one list.
                ReadProperties(entry, m_Templates[TextAt(type, 0) + "/" + TextAt(entry, 0)]);
            }
        }
    }
}

void FbxObjectList::ReadConnections(const FbxElement& connections)
{
    for (const FbxElement& entry : connections.children) {
        if ((entry.name != "C" && entry.name != "Connect") || entry.values.size() < 3) {
            continue;
        }
        FbxConnection connection;
        // Resolves one end of a link, and fails only for a value that is neither integer nor text.
        // An integer id is taken as stated, even if no object has it, so users of the links must
        // expect null from FindObject.
        auto end = [this](const FbxValue& value, std::int64_t& id) {
            if (value.kind == FbxValue::Kind::Integer) {
                id = value.integer;
                return true;
            }
            if (value.kind != FbxValue::Kind::Text) {
                return false;
            }
            // "Model::Scene" is the root of older files; it is no object of the list.
            const auto found = m_ByFullName.find(value.text);
            id = found == m_ByFullName.end() ? 0 : found->second;
            return true;
        };
        if (!end(entry.values[1], connection.child) || !end(entry.values[2], connection.parent)) {
            continue;
        }
        // An "OP" entry without a property name leaves the field empty and so counts as an object
        // link below.
        if (TextAt(entry, 0) == "OP") {
            connection.property = TextAt(entry, 3);
        }
        // m_BySource is keyed by the parent and lists its children; m_ByDestination is keyed by
        // the child and lists its parents.
        if (connection.property.empty()) {
            m_BySource[connection.parent].push_back(connection.child);
            m_ByDestination[connection.child].push_back(connection.parent);
        }
        m_Connections.push_back(std::move(connection));
    }
}

// Splits the decimal digits: 7400 gives 7, 4, 0 and 6100 gives 6, 1, 0. The revision takes the
// last two digits.
void FbxObjectList::GetVersion(int& major, int& minor, int& revision) const
{
    major = m_Version / 1000;
    minor = (m_Version / 100) % 10;
    revision = m_Version % 100;
}

const FbxProperty* FbxObjectList::FindGlobalSetting(const std::string& name) const
{
    for (const FbxProperty& property : m_GlobalSettings) {
        if (property.name == name) {
            return &property;
        }
    }
    return nullptr;
}

const FbxProperty* FbxObjectList::FindProperty(const FbxObject& object, const std::string& name) const
{
    if (const FbxProperty* own = object.FindProperty(name)) {
        return own;
    }
    for (const auto& entry : m_Templates) {
        // The slash is part of the compared prefix, so class "Node" does not match
        // "NodeAttribute/FbxLight". Templates of one class are tried in key order, and the first
        // that holds the property wins.
        if (entry.first.compare(0, object.className.size() + 1, object.className + "/") != 0) {
            continue;
        }
        for (const FbxProperty& property : entry.second) {
            if (property.name == name) {
                return &property;
            }
        }
    }
    return nullptr;
}

const FbxObject* FbxObjectList::FindObject(std::int64_t id) const
{
    const auto found = m_ById.find(id);
    return found == m_ById.end() ? nullptr : &m_Objects[found->second];
}

// Ids without an object, such as the root's 0, are skipped, so the result holds no null. A link
// stated twice gives its object twice.
std::vector<const FbxObject*> FbxObjectList::Linked(
    const std::map<std::int64_t, std::vector<std::int64_t>>& links, std::int64_t id, const std::string& className) const
{
    std::vector<const FbxObject*> result;
    const auto found = links.find(id);
    if (found == links.end()) {
        return result;
    }
    for (const std::int64_t other : found->second) {
        const FbxObject* object = FindObject(other);
        if (object != nullptr && (className.empty() || object->className == className)) {
            result.push_back(object);
        }
    }
    return result;
}

std::vector<const FbxObject*> FbxObjectList::GetSources(std::int64_t parent, const std::string& className) const
{
    return Linked(m_BySource, parent, className);
}

std::vector<const FbxObject*> FbxObjectList::GetDestinations(std::int64_t child, const std::string& className) const
{
    return Linked(m_ByDestination, child, className);
}

// When several attributes are linked, the first link in the file wins.
const FbxObject* FbxObjectList::GetNodeAttribute(const FbxObject& model) const
{
    const std::vector<const FbxObject*> attributes = GetSources(model.id, "NodeAttribute");
    return attributes.empty() ? nullptr : attributes.front();
}

std::vector<const FbxObject*> FbxObjectList::GetModels() const
{
    std::vector<const FbxObject*> models;
    for (const FbxObject& object : m_Objects) {
        if (object.className == "Model") {
            models.push_back(&object);
        }
    }
    return models;
}

namespace {

std::string Quoted(const FbxObject& object)
{
    return "\"" + object.name + "\"";
}

} // namespace

// Collects the model links, looks for cycles, then measures depth and path count, and last checks
// the material layers. Cycles must be ruled out first, because the counts need an order with
// parents before children, which a cycle does not have. `reason` is written only on failure.
bool FbxObjectList::CheckForImport(std::string& reason) const
{
    // The model tree as Assimp walks it: from the root (id 0) down the object links whose child is a model.
    std::map<std::int64_t, std::vector<std::int64_t>> children;
    // Only children that are listed models enter the map, so FindObject on a child id from it
    // cannot return null.
    for (const FbxConnection& connection : m_Connections) {
        const FbxObject* child = FindObject(connection.child);
        const FbxObject* parent = FindObject(connection.parent);
        if (connection.property.empty() && child != nullptr && child->className == "Model"
            && (connection.parent == 0 || (parent != nullptr && parent->className == "Model"))) {
            children[connection.parent].push_back(connection.child);
        }
    }
    // Depth-first without recursion, so that a hostile file cannot exhaust our stack either: from the root, then
    // from every model it does not reach, since a cycle anywhere is a broken file. The models the root reaches, in
    // reverse finishing order, are in tree order for the counts below.
    enum class Mark { Unseen, Open, Done };
    // An id not yet in the map reads as Unseen, because operator[] value-initialises its mark to
    // the first enumerator.
    std::map<std::int64_t, Mark> marks;
    std::vector<std::int64_t> order;
    auto walk = [&](std::int64_t start, bool fromRoot) {
        // Each entry holds a model and the position of its next child to visit, so the open
        // entries form the path from the start.
        std::vector<std::pair<std::int64_t, std::size_t>> stack { { start, 0 } };
        marks[start] = Mark::Open;
        while (!stack.empty()) {
            const std::int64_t id = stack.back().first;
            const auto below = children.find(id);
            // Read and advanced before any push, as emplace_back may move the stack's entries.
            const std::size_t next = stack.back().second++;
            if (below == children.end() || next >= below->second.size()) {
                marks[id] = Mark::Done;
                if (fromRoot) {
                    order.push_back(id);
                }
                stack.pop_back();
                continue;
            }
            const std::int64_t child = below->second[next];
            const Mark mark = marks[child];
            // An Open child is on the current path, so the link closes a cycle, as in A to B to A.
            // A Done child merely has a second parent, which is allowed, and is not walked again.
            if (mark == Mark::Open) {
                reason = "model " + Quoted(*FindObject(child)) + " is linked below itself";
                return false;
            }
            if (mark == Mark::Unseen) {
                marks[child] = Mark::Open;
                stack.emplace_back(child, 0);
            }
        }
        return true;
    };
    if (!walk(0, true)) {
        return false;
    }
    for (const FbxObject* model : GetModels()) {
        if (marks[model->id] == Mark::Unseen && !walk(model->id, false)) {
            return false;
        }
    }
    // With parents first, a model's depth and path count are final before they are passed on to
    // its children.
    std::reverse(order.begin(), order.end());
    std::map<std::int64_t, int> depth { { 0, 0 } };
    std::map<std::int64_t, std::uint64_t> paths { { 0, 1 } };
    std::uint64_t allPaths = 0;
    for (const std::int64_t id : order) {
        const auto below = children.find(id);
        if (below == children.end()) {
            continue;
        }
        for (const std::int64_t child : below->second) {
            // The longest path counts. If the root links A and B, and both link C, then C has
            // depth 2 and 2 paths, and allPaths is 1 + 1 + 2 = 4.
            depth[child] = std::max(depth[child], depth[id] + 1);
            // Path counts can double at each level, so sums are capped one above the limit: they
            // cannot overflow and still show that it was passed.
            paths[child] = std::min(paths[child] + paths[id], kMaxModelPaths + 1);
            allPaths = std::min(allPaths + paths[id], kMaxModelPaths + 1);
            // Models right below the root have depth 1; depth 1000 passes and 1001 fails.
            if (depth[child] > kMaxModelDepth) {
                reason = "its models are nested more than " + std::to_string(kMaxModelDepth) + " deep";
                return false;
            }
        }
    }
    if (allPaths > kMaxModelPaths) {
        reason = "its models, counted along every link, exceed " + std::to_string(kMaxModelPaths);
        return false;
    }
    return CheckMaterialLayers(reason);
}

bool FbxObjectList::CheckMaterialLayers(std::string& reason) const
{
    for (const FbxObject* model : GetModels()) {
        // Signed, so that it compares correctly with indices that may be negative.
        const std::int64_t materials = static_cast<std::int64_t>(GetSources(model->id, "Material").size());
        // A geometry shared by several models is checked against each one's own material count.
        for (const FbxObject* geometry : GetSources(model->id, "Geometry")) {
            for (const FbxMaterialLayer& layer : geometry->materialLayers) {
                const std::set<std::int64_t> distinct(layer.indices.begin(), layer.indices.end());
                // A single distinct index passes under any mapping, since every polygon gets the
                // same one: 0, 0, 0 per corner is accepted, 0, 1, 0 is not.
                if (distinct.size() > 1 && layer.mapping != "ByPolygon" && layer.mapping != "AllSame") {
                    reason = "model " + Quoted(*model) + " gives different material indices \"" + layer.mapping
                        + "\", where only \"ByPolygon\" can hold them";
                    return false;
                }
                // The set is sorted, so its ends are the smallest and largest index. With 2
                // materials, 0 and 1 pass and 2 fails; a model without linked materials is not
                // tested.
                if (materials > 0 && !distinct.empty() && (*distinct.begin() < 0 || *distinct.rbegin() >= materials)) {
                    const std::int64_t wrong = *distinct.begin() < 0 ? *distinct.begin() : *distinct.rbegin();
                    reason = "model " + Quoted(*model) + " names material " + std::to_string(wrong) + " of its "
                        + std::to_string(materials);
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace velk::platform::fbx
