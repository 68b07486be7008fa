#pragma once

#include "scenegraph/LongOperations.h"
#include "scenegraph/SGAttributeRegistry.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGNodeRecord.h"
#include "scenegraph/SavedVersion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velk::scene {
class BaseNode;
}

namespace velk::scenegraph {

class SGBaseNode;
class SGNode;
class SGJsonTextReader;
class SGJsonTextWriter;
template <typename T> class SGAttribute;

// The one object that owns the open scene: every node, the indexes that find a node by identity, name or node
// type, the registry of attributes by identity, and the bookkeeping of the undo history and the loader.
// It takes no lock of its own: every caller holds the command layer's scene mutex.
class SceneGraph {
public:
    // Created on first use; the first call happens on the GUI thread before any other thread uses the graph.
    static SceneGraph* GetInstance();

    virtual ~SceneGraph();

    // The long operations open on this scene, which every route that changes or reads it from another thread asks
    // first; the graph's own writes ask them too.
    LongOperations& OpenOperations() { return m_Operations; }

    // Registration. An identity already present keeps its entry; names are not unique, and a lookup by name
    // gives the earliest registered node still registered.
    void RegisterNode(SGBaseNode* node);
    // Takes out this node's entries only; other nodes registered under the same name stay findable.
    void UnregisterNode(SGBaseNode* node);
    void RegisterAttribute(SGBaseAttribute* attribute);
    void UnregisterAttribute(SGBaseAttribute* attribute);
    // Room for this many more attributes, for work that makes many at once. A reservation the registry has room
    // for already changes nothing: the standard library's would rehash it to another size each time.
    void ReserveAttributes(std::size_t count);

    // Lookups; nothing is created and nothing reported. Hash indexes have no defined order.
    SGBaseNode* GetNode(const std::string& uuid) const;
    SGBaseNode* GetNode(int nodeType, const std::string& uuid) const;
    SGBaseAttribute* GetAttribute(const std::string& uuid) const;
    bool NodeExists(const std::string& uuid) const;
    std::string GetNodeUuidByName(const std::string& name) const;
    std::string GetNodeUuidByName(int nodeType, const std::string& name) const;
    std::vector<std::string> GetNodesOfType(int nodeType) const;
    std::vector<std::string> GetAllNodeUuids() const;
    std::size_t GetNodeCount() const { return m_NodesByUuid.size(); }
    std::vector<SGBaseNode*> GetRootJoints() const { return m_RootJoints; }
    void AddRootJoint(SGBaseNode* joint) { m_RootJoints.push_back(joint); }
    // Empty for a missing node and for the undo history's own nodes.
    QJsonObject NodeToJson(const std::string& uuid) const;
    // The node's type as documents and the undo history write it: the node-type name, but a word of its own for
    // the barycenter, which has none, so that it reads back as a barycenter.
    static std::string DocumentTypeName(const SGBaseNode& node);
    QJsonObject AttributeToJson(const std::string& nodeUuid, const std::string& attributeName) const;

    // While a document's text is written (a save, the copy an open keeps): nodes whose evaluation would solve
    // write the values they hold instead, so that writing a scene never changes it nor lets events run.
    bool IsWritingDocument() const { return m_DocumentWrites > 0; }
    class DocumentWrite {
    public:
        explicit DocumentWrite(SceneGraph& graph)
            : m_Graph(graph)
        {
            ++m_Graph.m_DocumentWrites;
        }
        ~DocumentWrite() { --m_Graph.m_DocumentWrites; }
        DocumentWrite(const DocumentWrite&) = delete;
        DocumentWrite& operator=(const DocumentWrite&) = delete;

    private:
        SceneGraph& m_Graph;
    };

    // Whether the scene differs from its file, as what a save would write of the user's work: a change of how the
    // user looks at the scene (ViewState) counts for nothing, and an undo or a redo back to the file's step leaves
    // the scene its file (SavedVersion).
    bool IsModified() const { return m_Modified.load(std::memory_order_relaxed); }
    // False: the scene is its file from now on (saved, opened, made new). True: it differs from its file whatever
    // the history does, until the next save.
    void SetModified(bool modified);
    // Called by every change a save would keep, whatever made it: a node made or removed, an input's value or
    // source (the attribute's form, which leaves out the view's state). The history's own nodes, written as
    // placeholders, and a gesture's temporary nodes are not the document. From any thread that writes the graph.
    void NoteDocumentChange(const SGBaseNode* node);
    enum class InputChange { Value, Source };
    void NoteDocumentChange(const SGBaseAttribute& attribute, InputChange change);
    // True once each time the scene has become modified since it was last its file: the word the interface marks
    // its title on.
    bool TakeModifiedNews();

    // Held while a node rewrites inputs whose saved value it derives itself (a joint's solve written back, its start
    // pose shown and given back): the node notes the change itself when what a save keeps of it has moved.
    class SelfNotedWrite {
    public:
        explicit SelfNotedWrite(SceneGraph& graph);
        ~SelfNotedWrite();
        SelfNotedWrite(const SelfNotedWrite&) = delete;
        SelfNotedWrite& operator=(const SelfNotedWrite&) = delete;

    private:
        SceneGraph& m_Graph;
    };
    // Raised by every MarkDirty; the renderer reads and clears it each frame.
    bool IsChanged() const { return m_GraphChanged; }
    void SetChanged(bool changed)
    {
        m_GraphChanged = changed;
        m_Changes += changed ? 1 : 0;
    }
    // What evaluations did since the count was last cleared: the nodes evaluated and the input-side attributes their
    // pulls visited. A frame is meant to cost what it changed, not what the scene holds, and a count shows which
    // without a clock. Kept under the scene mutex, as evaluation is.
    struct EvaluationWork {
        std::uint64_t evaluations = 0;
        std::uint64_t inputsVisited = 0;
    };
    EvaluationWork GetEvaluationWork() const { return m_EvaluationWork; }
    void ClearEvaluationWork() { m_EvaluationWork = EvaluationWork(); }
    void CountEvaluation() { ++m_EvaluationWork.evaluations; }
    void CountInputsVisited(std::uint64_t inputs) { m_EvaluationWork.inputsVisited += inputs; }
    // The frame's pose, as the view's next update shows it: every IK manager evaluated, which solves where its
    // inputs moved (a frame changed, an edit made). Whatever reads what a solve sets (a joint's rotation, a world
    // transform) calls it first, so that its answer does not depend on whether the view has drawn since. Nothing
    // while a long operation holds the solve back or a document is written; nothing again until the graph changes.
    // Under the scene mutex.
    void SolveFramePose();
    // Whether a reader of the node, or of its attribute of that name when one is given, reads what a solve moves: the
    // node is a joint, or one of the nodes its values come from is. A value stored in any other node is never
    // moved by a solve, nor is anything whose sources lead to no joint. False for a node or attribute that is not.
    bool ReadsPose(const std::string& nodeUuid, const std::string& attributeName = std::string()) const;
    std::string GetSceneFolder() const { return m_SceneFolder; }
    std::string GetSceneFileName() const { return m_SceneFileName; }
    std::string GetMergedFileFolder() const { return m_MergedFileFolder; }

    // Connections. Every failed Connect writes one line to the log file and returns false.
    bool Connect(SGBaseAttribute* source, SGBaseAttribute* destination);
    // While one lives (they nest), a connection marks its destination dirty and tells its node, but leaves the pull
    // to the end of the outermost: a bulk build rewrites the sources it has just connected before anything reads
    // them, and each pull at once would evaluate them for nothing. A node told of a connection that reads the value
    // still gets it, as a read pulls a dirty input. The end pulls every destination still dirty, in connection order,
    // so the values are then those an immediate pull would have left. A destination removed meanwhile (its node
    // deleted, its element taken away) is not pulled.
    class ConnectionPullHold {
    public:
        explicit ConnectionPullHold(SceneGraph& graph);
        ~ConnectionPullHold();
        ConnectionPullHold(const ConnectionPullHold&) = delete;
        ConnectionPullHold& operator=(const ConnectionPullHold&) = delete;

    private:
        SceneGraph& m_Graph;
    };
    // Called as an attribute leaves its node: a held pull of it would read freed memory.
    void DropHeldPull(SGBaseAttribute* attribute);
    bool Connect(const std::string& sourceNodeUuid, const std::string& sourceAttributeName,
        const std::string& destinationNodeUuid, const std::string& destinationAttributeName);
    bool Connect(const std::string& sourceAttributeUuid, const std::string& destinationAttributeUuid);
    bool Disconnect(const std::string& sourceNodeUuid, const std::string& sourceAttributeName,
        const std::string& destinationNodeUuid, const std::string& destinationAttributeName);
    // Stops at the first pair that cannot be made and keeps the whole list for another attempt.
    bool RestorePendingConnections();
    void AddPendingConnection(const std::string& sourceAttributeUuid, const std::string& destinationAttributeUuid);
    std::vector<std::pair<std::string, std::string>> GetPendingConnections() const { return m_PendingConnections; }
    void ClearPendingConnections() { m_PendingConnections.clear(); }

    // Graph queries.
    std::vector<std::string> GetAttributeUuids(const std::string& nodeUuid) const;
    bool HasAttribute(const std::string& nodeUuid, const std::string& attributeName) const;
    std::set<std::string> GetChildren(const std::string& nodeUuid) const;
    std::vector<std::string> GetConnectedAttributes(
        const std::string& nodeUuid, const std::string& attributeName) const;
    std::vector<std::string> GetConnectedNodes(
        const std::string& nodeUuid, const std::string& attributeName, const std::string& remoteAttributeName) const;
    std::vector<std::string> GetConnectedArrayElements(
        const std::string& nodeUuid, const std::string& arrayInputName) const;
    std::string GetCurrentAnimLayerPointerUuid() const;
    std::string GetCurrentAnimLayer() const;

    // Named access. The attribute must hold exactly a T: another value type is refused with a log line.
    // The setter records the change for undo.
    template <typename T>
    bool GetAttributeValue(const std::string& nodeUuid, const std::string& attributeName, T& value);
    template <typename T>
    bool SetAttributeValue(const std::string& nodeUuid, const std::string& attributeName, const T& value);
    bool SetAttributeValue(const std::string& nodeUuid, const std::string& attributeName, const char* value);
    // Sets an attribute of any type from its text form and records the change.
    bool SetAttributeFromString(const std::string& nodeUuid, const std::string& attributeName, const std::string& text);
    bool SetAttributeValueFromString(
        const std::string& nodeUuid, const std::string& attributeName, const std::string& text)
    {
        return SetAttributeFromString(nodeUuid, attributeName, text);
    }

    // Modification records and the undo baseline, gathered between two commits.
    bool RecordModification(SGBaseAttribute* attribute);
    // Before a write over a connected input: the value it replaces is the one undo brings back, not the one
    // recorded before its source last moved.
    void RecordValueBeforeWrite(SGBaseAttribute* attribute);
    bool RecordCreation(SGBaseNode* node);
    bool RecordDeletion(SGBaseNode* node);
    bool RecordNodeChange(SGBaseNode* node);
    // Both ends of a connection made, replaced or taken away: each node's document lists its connections.
    void RecordConnectionChange(SGBaseAttribute* source, SGBaseAttribute* destination);
    bool ResetUndoBaseline();
    bool ResetUndoRecords() { return ResetUndoBaseline(); }
    bool RebaseUndoBaseline();
    const std::set<std::string>& GetModifiedNodeUuids() const { return m_ModifiedNodeUuids; }
    // Each undo-tracked node's JSON as of the last version, made from the records on each call.
    std::map<std::string, QJsonObject> GetUndoBaseline() const;
    const std::vector<std::string>& GetPendingCreatedNodes() const { return m_PendingCreatedNodes; }
    const std::vector<std::string>& GetPendingDeletedNodes() const { return m_PendingDeletedNodes; }
    const std::vector<std::string>& GetPendingJointsTypeChanged() const { return m_PendingJointsTypeChanged; }
    const std::vector<std::string>& GetPendingRenamedNodes() const { return m_PendingRenamedNodes; }
    const std::vector<std::string>& GetPendingPinningModeChanged() const { return m_PendingPinningModeChanged; }

    // Node factory, deletion and clearing. CreateNode gives "" for a type it does not build.
    static void DestroyInstance();
    void Clear();
    std::string CreateNode(int nodeType, const std::string& name);
    // Takes the model object over (type 1 excepted: the node makes its own and the caller keeps `object`).
    std::string CreateNode(int nodeType, scene::BaseNode* object);
    // Registered, never recorded for undo; for one interactive manipulation (types 2 and 11 only).
    std::string CreateTEMPNode(int nodeType, const std::string& name);
    void RegisterNewNode(SGBaseNode* node);
    bool RenameNodeUuid(const std::string& oldUuid, const std::string& newUuid);
    bool RenameAttributeUuid(const std::string& oldUuid, const std::string& newUuid);
    // Joints are refused: they leave the scene only through Clear.
    void DeleteNode(const std::string& uuid);
    void DeleteTEMPNode(const std::string& uuid);
    bool CheckNodes();

    // Default scene.
    std::vector<std::string> Reset();
    std::vector<std::string> Init();
    // Makes a current animation layer: the layer of LayerToMakeCurrent, else a new "Base Anim Layer". False when
    // the layer could not be made (the graph refused the change).
    bool InitAnimLayers();
    // The layer InitAnimLayers would make current among the existing ones; empty when the scene has none.
    std::string LayerToMakeCurrent();
    void SetCurrentAnimLayer(const std::string& layerUuid);
    SGBaseNode* ImportNodeTree(scene::BaseNode* object, std::vector<SGBaseNode*>& created, SGBaseNode* manager);
    std::string GetDefaultCameraUuid() const { return m_DefaultCameraUuid; }
    std::string GetDefaultDirectionalUuid() const { return m_DefaultDirectionalUuid; }
    std::string GetNodesSelectionGroupUuid() const { return m_NodesSelectionGroupUuid; }
    std::string GetKeysSelectionGroupUuid() const { return m_KeysSelectionGroupUuid; }
    std::string GetKeysInACVSelectionGroupUuid() const { return m_KeysInACVSelectionGroupUuid; }
    std::string GetDefaultDisplaySettingsUuid() const { return m_DefaultDisplaySettingsUuid; }
    std::string GetDefaultToolSettingsUuid() const { return m_DefaultToolSettingsUuid; }
    std::string GetCopyPasteSettingsUuid() const { return m_CopyPasteSettingsUuid; }
    std::string GetDefaultSketchSettingsUuid() const { return m_DefaultSketchSettingsUuid; }
    std::string GetDefaultMirrorSettingsUuid() const { return m_DefaultMirrorSettingsUuid; }
    std::string GetDefaultPosesSequenceUuid() const { return m_DefaultPosesSequenceUuid; }
    std::string GetDefaultTimeUuid() const { return m_DefaultTimeUuid; }
    std::string GetDefaultSceneSettingsUuid() const { return m_DefaultSceneSettingsUuid; }
    std::string GetDefaultAnimCurvesViewSettingsUuid() const { return m_DefaultAnimCurvesViewSettingsUuid; }
    std::string GetDefaultFbxOptionsSettingsUuid() const { return m_DefaultFbxOptionsSettingsUuid; }
    std::string GetDefaultGhostsViewSettingsUuid() const { return m_DefaultGhostsViewSettingsUuid; }
    std::string GetDefaultStreamingSettingsUuid() const { return m_DefaultStreamingSettingsUuid; }
    std::string GetHeadUuid() const { return m_HeadUuid; }

    // The scene document.
    QJsonDocument ToJsonDocument();
    // The document's compact text, byte for byte ToJsonDocument().toJson(QJsonDocument::Compact), written without
    // building the tree; empty when the text would not fit in a QByteArray. Called under the scene mutex: values
    // are read without their attributes' own.
    QByteArray ToJsonText();
    // The same text handed to `drain` in pieces of about `pieceSize` bytes as it is written, never whole in memory;
    // false, after some pieces perhaps, when the whole text would not fit in a QByteArray. `written`, when given,
    // follows each piece with the share of the nodes' attributes whose text is written, from 0 to 1.
    bool WriteJsonText(std::size_t pieceSize, const std::function<void(const char*, std::size_t)>& drain,
        const std::function<void(double)>& written = nullptr);
    std::vector<std::string> FromJsonDocument(const QJsonDocument& document, bool open);
    // Reads a document's text as FromJsonDocument(QJsonDocument::fromJson(text), open) would, without Qt's tree
    // where the text allows it.
    std::vector<std::string> FromJsonText(const QByteArray& text, bool open);
    // The same for a text already parsed.
    std::vector<std::string> FromJsonText(const SGJsonTextReader& parsed, bool open);
    // Whether opening the parsed document is sure to build a node whatever the scene holds: one of its entries is
    // an ordinary node with an identity, of a type the factory always makes. An open that cannot come back empty
    // need not keep the scene it replaces.
    static bool OpenSurelyBuildsANode(const SGJsonTextReader& parsed);
    // The node types that OpenSurelyBuildsANode counts on.
    static const std::vector<int>& SurelyMadeNodeTypes();
    std::string NodeFromJson(const QJsonObject& node, bool open);
    // With `whole`, as undo and redo use it, an input the text lists unconnected is taken off its source too.
    bool CreateNodeFromJson(const std::string& uuid, const QJsonObject& nodeData, bool whole = false);
    void SetSceneFolder(const std::string& text) { m_SceneFolder = text; }
    void SetSceneFileName(const std::string& text) { m_SceneFileName = text; }
    void SetMergedFileFolder(const std::string& text) { m_MergedFileFolder = text; }

    // Undo history.
    bool CommitDiff();
    bool Undo();
    bool Redo();
    struct UndoRedoSummary {
        std::vector<std::string> createdNodes;
        std::vector<std::string> deletedNodes;
        std::vector<std::string> jointsTypeChanged;
        std::vector<std::string> renamedNodes;
        std::vector<std::string> pinningModeChanged;
    };
    UndoRedoSummary GetLastUndoRedoSummary() const;
    void TraceLastUndoRedoSummary() const;

private:
    LongOperations m_Operations;
    SceneGraph();

    // The attribute as a T, or null with a log line when it holds another value type.
    template <typename T> SGAttribute<T>* TypedAttribute(const std::string& nodeUuid, const std::string& attributeName);
    static void LogWrongValueType(const std::string& nodeUuid, const std::string& attributeName);
    // Whether a connection from `source` into `destination`'s node would let an evaluation reach itself.
    bool WouldCloseCycle(const SGBaseNode* sourceNode, const SGBaseNode* destinationNode) const;
    bool ConnectChecked(SGBaseAttribute* source, SGBaseAttribute* destination);
    void HoldConnectionPulls() { ++m_ConnectionPullHolds; }
    void ReleaseConnectionPulls();
    // Document reading: a default node of the open or the merge table; null when the table names none.
    SGBaseNode* OpenDefaultNode(int nodeType, const std::string& name, const std::string& uuid);
    SGBaseNode* MergeDefaultNode(int nodeType, const std::string& name);
    // One reading of a document for both trees: Object is a view of a Qt object or of a parsed text's object.
    template <typename Object> std::vector<std::string> ReadDocument(const Object& root, bool open);
    template <typename Object> std::string ReadNode(const Object& entry, bool open);
    // RenameAttributeUuid for an attribute in hand, to an identity no attribute holds: its registry entry moves.
    // An attribute still without identity takes it and enters the registry.
    void MoveAttributeUuid(SGBaseAttribute* attribute, const std::string& uuid);
    // Ends a deferral of identities: the attributes made during it that got none take a fresh one, and every one
    // of them is in the registry.
    void GiveDeferredIdentities();
    // `attributesWritten`, when given, counts the attributes of each node as its text is written.
    bool WriteDocumentText(SGJsonTextWriter& writer, std::size_t* attributesWritten = nullptr);
    void WriteNodeText(SGBaseNode* node, SGJsonTextWriter& writer);
    std::string ConnectedTransformUuid(const std::string& nodeUuid);
    void DeleteRegisteredNode(SGBaseNode* node, bool record);
    // What undo needs to bring a deleted node back: its neighbours, which lose their connections to it, and a
    // node whose changes are not tracked, kept whole as it is now.
    void RecordRemoval(SGBaseNode& node);
    void RemoveElements(SGBaseNode& node, const QJsonArray& names);
    // Takes an input off its source, recorded, with both nodes told; nothing for an input without one.
    void DisconnectInput(SGBaseAttribute* input);
    // Tries every pending pair once; the pairs made leave the list, the others wait for their ends.
    void RestoreEachPendingConnection();
    // Empties the five lists of what the steps since the last commit created, deleted and changed.
    void ClearPendingLists();
    // The step HEAD points at.
    std::string HeadStep();
    std::string DocumentStepOf(const std::string& step) const;
    // The file's place after `event`, and the modified flag it gives, told when it turns.
    void FollowSavedVersion(SavedVersion::Event event, const std::string& previous = std::string());
    void AnnounceModified(bool modified);
    // A change that `history` keeps in the next step, or that no step will keep.
    void NoteChange(const SGBaseNode* node, bool history);
    // Whether the step's changes reach what a file keeps: a node made, removed or renamed, an element, or an input
    // that is no view state.
    static bool ChangesTheDocument(const SGBaseNode& node, const SGNodeRecord::Change& change);
    // Adds the root joints not listed yet to the root uuids and publishes them as the selection's IkRoots;
    // each root appears once, so root-selection commands never act twice on one joint.
    void PublishRootJoints();

    SGNode* m_MasterRoot = nullptr;
    std::string m_SceneFolder;
    std::string m_SceneFileName;
    std::string m_MergedFileFolder;
    // Set from the threads that evaluate the graph too.
    std::atomic<bool> m_Modified { false };
    std::atomic<bool> m_ModifiedAnnounced { false };
    std::atomic<int> m_UnnotedWrites { 0 };
    // A change a file keeps was made since the history last moved (a version, an undo, a redo, a save).
    std::atomic<bool> m_Unversioned { false };
    // A change a file keeps was made since the save where the history keeps nothing: a value of a node undo does
    // not track (a setting, the camera's lens, the playback range), or such a node made or removed. No undo or redo
    // gives it back, so the scene differs from its file until the next save.
    std::atomic<bool> m_ChangedBesideHistory { false };
    SavedVersion m_Saved;
    // For each step taken, the latest step at or before it that changed what a file keeps (itself when it did).
    std::unordered_map<std::string, std::string> m_DocumentSteps;
    std::map<int, std::unordered_map<std::string, SGBaseNode*>> m_NodesByTypeAndUuid;
    // Per name, the nodes by the order of their registration (names are not unique): taking one out does not
    // walk all the others of its name, which thousands of keys share.
    using NamedNodes = std::unordered_map<std::string, std::map<std::uint64_t, SGBaseNode*>>;
    std::map<int, NamedNodes> m_NodesByTypeAndName;
    std::unordered_map<std::string, SGBaseNode*> m_NodesByUuid;
    NamedNodes m_NodesByName;
    std::unordered_map<const SGBaseNode*, std::uint64_t> m_RegistrationOrder;
    std::uint64_t m_NextRegistration = 0;
    std::vector<SGBaseNode*> m_RootJoints;
    std::vector<std::string> m_RootJointUuids;
    std::string m_DefaultCameraUuid;
    std::string m_DefaultDisplaySettingsUuid;
    std::string m_DefaultToolSettingsUuid;
    std::string m_CopyPasteSettingsUuid;
    std::string m_DefaultSketchSettingsUuid;
    std::string m_DefaultMirrorSettingsUuid;
    std::string m_DefaultPosesSequenceUuid;
    std::string m_DefaultTimeUuid;
    std::string m_DefaultSceneSettingsUuid;
    std::string m_DefaultAnimCurvesViewSettingsUuid;
    std::string m_DefaultDirectionalUuid;
    std::string m_DefaultFbxOptionsSettingsUuid;
    std::string m_DefaultGhostsViewSettingsUuid;
    std::string m_DefaultStreamingSettingsUuid;
    std::string m_NodesSelectionGroupUuid;
    std::string m_NodesSelectionGroupTransformUuid;
    std::string m_KeysSelectionGroupUuid;
    std::string m_KeysSelectionGroupTransformUuid;
    std::string m_KeysInACVSelectionGroupUuid;
    std::string m_KeysInACVSelectionGroupTransformUuid;
    std::map<std::string, std::string> m_MergeAttributeUuidMap;
    std::string m_DefaultDirectionalTransformUuid;
    // Whatever changes the text of a registered attribute moves its entry first (SGBaseAttribute::SetUuid,
    // MoveAttributeUuid).
    SGAttributeRegistry m_AttributesByUuid;
    // Attributes made while identities are deferred, registered once they have one (GiveDeferredIdentities).
    std::vector<SGBaseAttribute*> m_AttributesAwaitingIdentity;
    std::vector<std::pair<std::string, std::string>> m_PendingConnections;
    int m_ConnectionPullHolds = 0;
    std::vector<SGBaseAttribute*> m_HeldPulls;
    // The first entry of m_HeldPulls not pulled yet by the hold's end; entries before it are no longer held.
    std::size_t m_NextHeldPull = 0;
    std::string m_HeadUuid;
    std::unordered_map<std::string, SGNodeRecord> m_UndoRecords;
    std::set<std::string> m_ModifiedNodeUuids;
    // Connected inputs written over their sources since the last commit.
    SGWrittenInputs m_WrittenConnectedInputs;
    std::vector<std::string> m_PendingCreatedNodes;
    std::vector<std::string> m_PendingDeletedNodes;
    std::vector<std::string> m_PendingJointsTypeChanged;
    std::vector<std::string> m_PendingRenamedNodes;
    std::vector<std::string> m_PendingPinningModeChanged;
    std::vector<std::string> m_LastCreatedNodes;
    std::vector<std::string> m_LastDeletedNodes;
    std::vector<std::string> m_LastJointsTypeChanged;
    std::vector<std::string> m_LastRenamedNodes;
    std::vector<std::string> m_LastPinningModeChanged;
    bool m_GraphChanged = false;
    // Counts the raisings of the changed flag; the count the frame's pose was last solved at.
    std::uint64_t m_Changes = 1;
    std::uint64_t m_FramePoseSolvedAt = 0;
    EvaluationWork m_EvaluationWork;
    int m_DocumentWrites = 0;
};

// The same named access on the scene graph instance.
template <typename T> bool GetAttributeValue(const std::string& nodeUuid, const std::string& attributeName, T& value)
{
    return SceneGraph::GetInstance()->GetAttributeValue(nodeUuid, attributeName, value);
}

template <typename T>
bool SetAttributeValue(const std::string& nodeUuid, const std::string& attributeName, const T& value)
{
    return SceneGraph::GetInstance()->SetAttributeValue(nodeUuid, attributeName, value);
}

inline bool SetAttributeValue(const std::string& nodeUuid, const std::string& attributeName, const char* value)
{
    return SceneGraph::GetInstance()->SetAttributeValue(nodeUuid, attributeName, value);
}

} // namespace velk::scenegraph

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"

namespace velk::scenegraph {

template <typename T>
SGAttribute<T>* SceneGraph::TypedAttribute(const std::string& nodeUuid, const std::string& attributeName)
{
    SGBaseNode* node = GetNode(nodeUuid);
    if (node == nullptr) {
        return nullptr;
    }
    SGBaseAttribute* attribute = node->GetAttribute(attributeName);
    if (attribute == nullptr) {
        return nullptr;
    }
    auto* typed = dynamic_cast<SGAttribute<T>*>(attribute);
    if (typed == nullptr) {
        LogWrongValueType(nodeUuid, attributeName);
    }
    return typed;
}

template <typename T>
bool SceneGraph::GetAttributeValue(const std::string& nodeUuid, const std::string& attributeName, T& value)
{
    SGAttribute<T>* attribute = TypedAttribute<T>(nodeUuid, attributeName);
    if (attribute == nullptr) {
        return false;
    }
    value = attribute->GetValue();
    return true;
}

template <typename T>
bool SceneGraph::SetAttributeValue(const std::string& nodeUuid, const std::string& attributeName, const T& value)
{
    SGAttribute<T>* attribute = TypedAttribute<T>(nodeUuid, attributeName);
    if (attribute == nullptr) {
        return false;
    }
    RecordValueBeforeWrite(attribute);
    attribute->SetValue(value);
    RecordModification(attribute);
    return true;
}

inline bool SceneGraph::SetAttributeValue(
    const std::string& nodeUuid, const std::string& attributeName, const char* value)
{
    return SetAttributeValue<std::string>(nodeUuid, attributeName, std::string(value));
}

} // namespace velk::scenegraph
