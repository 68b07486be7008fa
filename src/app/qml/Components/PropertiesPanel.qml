import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The properties tool window's content: the selected nodes, the panel of the selection's leader, then the
// scene's settings accordions. Only the uuid of the node shown is kept here; every value is read from the core.
ScrollView {
    id: propertiesPanel
    objectName: "propertiesPanel"
    property int sceneMode: 0
    property var userActions: null
    clip: true

    // The leader of the selection, in the camera view only, and its wrapper of the kind its panel calls.
    property string leaderUuid: ""
    property string leaderType: ""
    property var leader: null
    property var typedLeader: null
    readonly property string panelKind: panelKindOf(leaderType)
    property var selectedNodes: []
    property bool applyToAllJoints: false
    property var copied: []

    readonly property var pinningModes: ["None", "T", "R", "TR"]
    readonly property var tangentModes: ["Linear", "Flat", "Spline", "Step"]

    function panelKindOf(type) {
        if (type === "Joint" || type === "Light" || type === "SmartFoot" || type === "Pivot")
            return type
        if (/Effector$/.test(type))
            return "Effector"
        if (/Key$/.test(type))
            return "Key"
        return ""
    }
    function typedWrapper(kind, uuid) {
        switch (kind) {
        case "Joint": return currentScene.getJointByUUID(uuid)
        case "Light": return currentScene.getLightByUuid(uuid)
        case "Effector": return currentScene.getEffectorByUuid(uuid)
        case "SmartFoot": return currentScene.getSmartFootByUuid(uuid)
        case "Key": return currentScene.getKeyByUuid(uuid)
        }
        return currentScene.getNodeByUUID(uuid)
    }
    function nameOf(uuid) {
        if (!uuid)
            return ""
        var node = currentScene.getNodeByUUID(uuid)
        return node ? node.getName() : ""
    }
    function vector3(v) {
        return [v.x, v.y, v.z]
    }
    function colorSetter(name) {
        return function (c) { currentScene[name](c.r, c.g, c.b, c.a) }
    }
    function rgbSetter(name) {
        return function (c) { currentScene[name](c.r, c.g, c.b) }
    }
    function settingsNode(name) {
        return currentScene[name]()
    }
    function ikManager() {
        var managers = currentScene.getNodes("NumIKManager")
        return managers.length > 0 ? managers[0] : null
    }

    // The leader and the list of selected nodes; the panels re-read their node when it changes.
    function refreshSelection() {
        var uuids = sceneMode === 0 ? currentScene.getSelectedNodeUUIDs() : []
        var uuid = ""
        if (uuids.length > 0) {
            var node = currentScene.getDefaultSelectedNodesLeader()
            uuid = node ? node.getUUID() : ""
        }
        var nodes = []
        for (var i = 0; i < uuids.length; ++i)
            nodes.push({ uuid: uuids[i], text: nameOf(uuids[i]) })
        selectedNodes = nodes
        var type = uuid !== "" ? currentScene.getNodeByUUID(uuid).getType() : ""
        if (uuid === leaderUuid && type === leaderType) {
            refreshNodePanel()
            return
        }
        leaderUuid = uuid
        leaderType = type
        leader = uuid !== "" ? currentScene.getNodeByUUID(uuid) : null
        typedLeader = uuid !== "" ? typedWrapper(panelKindOf(type), uuid) : null
        refreshCopied()
    }
    function refreshNodePanel() {
        for (var i = 0; i < nodeAccordions.length; ++i)
            nodeAccordions[i].refresh()
    }
    function refreshCopied() {
        var settings = currentScene.getDefaultCopyPasteSettings()
        var info = settings && leaderType !== "" ? settings.getAttributeInfos(leaderType) : null
        copied = info && Array.isArray(info.value) ? info.value : []
    }
    // The solver's settings node is made with the first character: look it up again until there is one.
    function refreshIk() {
        var manager = ikManager()
        if (manager && (!ik.node || ik.node.getUUID() !== manager.getUUID()))
            ik.node = manager
        else
            ik.refresh()
    }
    function refreshSettings() {
        for (var i = 0; i < settingsAccordions.length; ++i)
            settingsAccordions[i].refresh()
    }
    function refreshAll() {
        ghosts.node = null
        leaderUuid = ""
        leaderType = ""
        refreshSelection()
        var named = [[camera, "getDefaultCamera"], [display, "getDefaultDisplaySettings"],
                     [sketch, "getDefaultSketchSettings"], [mirror, "getDefaultMirrorSettings"],
                     [ghosts, "getDefaultGhostsSettings"], [curvesView, "getDefaultAnimCurvesViewSettings"],
                     [streaming, "getDefaultStreamingSettings"]]
        for (var i = 0; i < named.length; ++i)
            named[i][0].node = settingsNode(named[i][1])
        ik.node = ikManager()
        refreshSettings()
    }
    readonly property var nodeAccordions: [general, transform, jointAccordion, trajectories, lightAccordion,
                                            effectorAccordion, keyAccordion, smartFootAccordion, pivotAccordion]
    readonly property var settingsAccordions: [camera, display, sketch, mirror, ik, ghosts, curvesView, streaming]

    // Where the scene's settings begin, below the panels of the selection, which come and go with it. A view rolled
    // down into the settings moves with them: a selection change would otherwise slide other rows under the
    // pointer, and the next click land in a field the user did not aim at. A view at the top shows the selection's
    // panels as they come.
    readonly property real settingsTop: {
        for (var i = 0; i < settingsAccordions.length; ++i) {
            if (settingsAccordions[i].visible)
                return settingsAccordions[i].y
        }
        return 0
    }
    property real shownSettingsTop: 0
    onSettingsTopChanged: {
        var view = contentItem
        if (visible && view && view.contentY > shownSettingsTop)
            view.contentY = Math.max(0, view.contentY + settingsTop - shownSettingsTop)
        shownSettingsTop = settingsTop
    }

    Component.onCompleted: refreshAll()
    onSceneModeChanged: refreshAll()

    Connections {
        target: globalSignals
        function onSceneNewCreated() { propertiesPanel.refreshAll() }
        function onSceneFileOpened() { propertiesPanel.refreshAll() }
        function onSceneFileMerged() { propertiesPanel.refreshAll() }
        function onSceneFileImported() { propertiesPanel.refreshAll() }
        function onSceneModeChanged() { propertiesPanel.refreshAll() }
        function onSceneUndone() { propertiesPanel.refreshSelection(); propertiesPanel.refreshSettings() }
        function onSceneRedone() { propertiesPanel.refreshSelection(); propertiesPanel.refreshSettings() }
        function onSceneAnimationImported() { propertiesPanel.refreshIk() }
        function onSceneSelectionChanged() { propertiesPanel.refreshSelection() }
        function onSceneSelectedNodesLeaderChanged() { propertiesPanel.refreshSelection() }
        function onSceneSelectedNodesDeleted() { propertiesPanel.refreshSelection() }
        function onSceneCopyPasteSettingsChanged() { propertiesPanel.refreshCopied() }
        function onSceneSelectedNodesManipulated() { transform.refresh() }
        function onSceneManipulationSpaceChanged() { transform.refresh() }
        function onNodeNameChanged(uuid) { propertiesPanel.refreshSelection() }
        function onNodeActiveChanged(uuid) { general.refresh() }
        function onNodeVisibleChanged(uuid) { general.refresh() }
        function onNodeTranslated(uuid) { transform.refresh() }
        function onNodeRotated(uuid) { transform.refresh() }
        function onJointUpInfluenceChanged() { jointAccordion.refresh() }
        function onJointDownInfluenceChanged() { jointAccordion.refresh() }
        function onJointDownPinningModeChanged() { jointAccordion.refresh() }
        function onJointWeightChanged() { jointAccordion.refresh() }
        function onJointAnatomicalTypeChanged() { jointAccordion.refresh() }
        function onJointsAnatomicalTypeChanged() { jointAccordion.refresh() }
        function onSceneJointsInfluenceChanged() { jointAccordion.refresh(); effectorAccordion.refresh() }
        function onSceneEffectorsInfluenceChanged() { effectorAccordion.refresh() }
        function onEffectorPinningModeChanged() { effectorAccordion.refresh() }
        function onEffectorsPinningModeChanged() { effectorAccordion.refresh() }
        function onEffectorUpInfluenceChanged() { effectorAccordion.refresh() }
        function onEffectorPriorityChanged() { effectorAccordion.refresh() }
        function onLightTypeChanged() { lightAccordion.refresh() }
        function onLightColorChanged() { lightAccordion.refresh() }
        function onLightCastShadowsChanged() { lightAccordion.refresh() }
        function onLightCastLightChanged() { lightAccordion.refresh() }
        function onKeyTensionChanged() { keyAccordion.refresh() }
        function onKeyContinuityChanged() { keyAccordion.refresh() }
        function onKeyBiasChanged() { keyAccordion.refresh() }
        function onKeyTangentModeChanged() { keyAccordion.refresh() }
        function onKeySelectedLeaderChanged() { keyAccordion.refresh() }
        function onCameraProjectionChanged() { camera.refresh() }
        function onCameraFoVChanged() { camera.refresh() }
        function onCameraOrthoWidthChanged() { camera.refresh() }
        function onCameraZNearChanged() { camera.refresh() }
        function onCameraZFarChanged() { camera.refresh() }
        function onCameraPositionChanged() { camera.refresh() }
        function onCameraOrientationChanged() { camera.refresh() }
        function onSceneDisplaySettingsChanged() { display.refresh() }
        function onSketchSettingTrackingModeChanged() { sketch.refresh() }
        function onSketchSettingTwistChanged() { sketch.refresh() }
        function onSketchSettingAutoBranchChanged() { sketch.refresh() }
        function onSketchSettingBrushThresholdChanged() { sketch.refresh() }
        function onSketchSettingSketchColorChanged() { sketch.refresh() }
        function onSketchSettingSketchWidthChanged() { sketch.refresh() }
        function onMirrorSettingMirrorReferencePlaneChanged() { mirror.refresh() }
        function onMirrorSettingMirrorDirectionChanged() { mirror.refresh() }
        function onMirrorSettingMirrorOperationChanged() { mirror.refresh() }
        function onSceneNumIKModeChanged() { propertiesPanel.refreshIk() }
        function onScenePFIKModeChanged() { propertiesPanel.refreshIk() }
        function onSceneRefPoseModeChanged() { propertiesPanel.refreshIk() }
        function onSceneNumIKMaxItersChanged() { propertiesPanel.refreshIk() }
        function onSceneNumIKMaxDampingChanged() { propertiesPanel.refreshIk() }
        function onSceneNumIKRelTransToleranceChanged() { propertiesPanel.refreshIk() }
        function onScenePlayblastNumIKMaxItersChanged() { propertiesPanel.refreshIk() }
        function onScenePlayblastNumIKMaxDampingChanged() { propertiesPanel.refreshIk() }
        function onScenePlayblastNumIKRelTransToleranceChanged() { propertiesPanel.refreshIk() }
        function onGhostsSettingsChanged() { ghosts.refresh() }
        function onSceneScaleAnimCurvesViewChanged() { curvesView.refresh() }
        function onStreamingModeChanged() { streaming.refresh() }
        function onStreamingFPSChanged() { streaming.refresh() }
    }

    ColumnLayout {
        width: propertiesPanel.availableWidth
        spacing: 4

        ComboBox {
            id: selectedNodesList
            objectName: "selectedNodesList"
            Layout.fillWidth: true
            visible: propertiesPanel.selectedNodes.length > 0
            model: propertiesPanel.selectedNodes
            textRole: "text"
            // Node names come from files and peers: each entry shows its name as spelt, never as markup.
            delegate: ItemDelegate {
                width: selectedNodesList.width
                highlighted: selectedNodesList.highlightedIndex === index
                contentItem: Text {
                    text: modelData.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
            currentIndex: {
                for (var i = 0; i < propertiesPanel.selectedNodes.length; ++i) {
                    if (propertiesPanel.selectedNodes[i].uuid === propertiesPanel.leaderUuid)
                        return i
                }
                return -1
            }
            onActivated: currentScene.setDefaultSelectedNodesLeader(propertiesPanel.selectedNodes[index].uuid)
        }

        // The node panel: General and Transform for every kind, then the accordions of the leader's kind.
        SettingsAccordion {
            id: general
            objectName: "generalAccordion"
            Layout.fillWidth: true
            title: "General"
            visible: propertiesPanel.panelKind !== ""
            node: propertiesPanel.leader
            copyType: propertiesPanel.leaderType
            copied: propertiesPanel.copied
            rows: [
                { label: "Name", kind: "text", attribute: "Name", copy: true,
                  apply: function (v) { propertiesPanel.leader.setName(v) } },
                { label: "Active", kind: "check", attribute: "Active",
                  apply: function (v) { propertiesPanel.leader.setActive(v) } },
                { label: "Visible", kind: "check", attribute: "Visible",
                  apply: function (v) { propertiesPanel.leader.setVisible(v) } }
            ]
        }
        SettingsAccordion {
            id: transform
            objectName: "transformAccordion"
            Layout.fillWidth: true
            title: "Transform"
            visible: propertiesPanel.panelKind !== ""
            node: propertiesPanel.leader
            copyType: propertiesPanel.leaderType
            copied: propertiesPanel.copied
            rows: [
                { label: "Transform space", kind: "switch", choices: ["World", "Local", "Screen", "Parent"],
                  value: function () {
                      var tools = currentScene.getDefaultToolSettings()
                      return tools ? tools.getAttributeInfos("Space").value : 0
                  },
                  apply: function (v) { currentScene.setManipulationSpace(v) } },
                { label: "Translate", kind: "vector", decimals: 4, copy: "LocalTranslation",
                  value: function (n) { return n.getTranslation() },
                  apply: function (v, axis) {
                      currentScene.setBrush(7)
                      currentScene.setManipulationMode(axis + 1)
                      propertiesPanel.leader.setTranslation(v[0], v[1], v[2])
                  } },
                { label: "Rotate", kind: "vector", decimals: 4, copy: "LocalRotation",
                  value: function (n) { return n.getRotation() },
                  apply: function (v, axis) {
                      currentScene.setBrush(4)
                      currentScene.setManipulationMode(axis + 1)
                      propertiesPanel.leader.setRotation(v[0], v[1], v[2])
                  } }
            ]
        }
        SettingsAccordion {
            id: jointAccordion
            objectName: "jointAccordion"
            Layout.fillWidth: true
            title: "Joint"
            visible: propertiesPanel.panelKind === "Joint"
            node: visible ? propertiesPanel.typedLeader : null
            copyType: propertiesPanel.leaderType
            copied: propertiesPanel.copied
            rows: [
                { label: "Apply to ALL", kind: "check", value: function () { return propertiesPanel.applyToAllJoints },
                  apply: function (v) { propertiesPanel.applyToAllJoints = v } },
                { label: "Sketchable", kind: "check", attribute: "Sketchable",
                  apply: function (v) {
                      if (propertiesPanel.applyToAllJoints)
                          currentScene.setSelectedJointsSketchable(v)
                      else
                          propertiesPanel.typedLeader.setAttributeValue("Sketchable", v ? "true" : "false")
                  } },
                // A joint takes a ball and socket (5) or six degrees of freedom (7); a file may hold the others.
                { label: "Type", kind: "switch", attribute: "AnatomicalType", choices: ["3 DoF", "6 DoF"],
                  values: [5, 7],
                  named: function (v) {
                      return ({ 1: "Hinge (1 DoF)", 3: "Elbow (2 DoF)", 4: "Swing (2 DoF)" })[v] || ""
                  },
                  apply: function (v) {
                      if (propertiesPanel.applyToAllJoints)
                          currentScene.setSelectedJointsAnatomicalType(v)
                      else
                          propertiesPanel.typedLeader.setAnatomicalType(v)
                  } },
                { label: "Trans Weight", kind: "number", attribute: "TransWeight", decimals: 2,
                  apply: function (v) { propertiesPanel.typedLeader.setTransWeight(v) } },
                { label: "Rotation weight", kind: "number", attribute: "RotWeight", decimals: 2,
                  apply: function (v) { propertiesPanel.typedLeader.setRotWeight(v) } },
                { label: "Up influence", kind: "number", attribute: "UpInfluence", decimals: 0, copy: true,
                  apply: function (v) { propertiesPanel.typedLeader.setUpInfluence(Math.round(v)) } },
                { label: "Down influence", kind: "number", attribute: "DownInfluence", decimals: 0, copy: true,
                  apply: function (v) { propertiesPanel.typedLeader.setDownInfluence(Math.round(v)) } },
                { label: "Down pinning mode", kind: "switch", attribute: "DownPinningMode", copy: true,
                  choices: propertiesPanel.pinningModes,
                  apply: function (v) { propertiesPanel.typedLeader.setDownPinningMode(v) } }
            ]
        }
        SettingsAccordion {
            id: trajectories
            objectName: "trajectoriesAccordion"
            Layout.fillWidth: true
            title: "Trajectories"
            visible: propertiesPanel.panelKind === "Joint" && quenvar.motionEditingEnabled()
            node: visible ? propertiesPanel.leader : null
            copyType: propertiesPanel.leaderType
            copied: propertiesPanel.copied
            rows: [
                { label: "Name", kind: "text", attribute: "Name", copy: true,
                  apply: function (v) { propertiesPanel.leader.setName(v) } },
                { label: "Trajectory", kind: "buttons", choices: ["Compute trail", "Add trajectory", "Add waypoint"],
                  apply: function (i) {
                      var node = propertiesPanel.leader
                      if (i === 0) node.computeTrail()
                      else if (i === 1) node.addNewTrajectory()
                      else node.addWaypoint()
                  } }
            ]
        }
        SettingsAccordion {
            id: lightAccordion
            objectName: "lightAccordion"
            Layout.fillWidth: true
            title: "Light"
            visible: propertiesPanel.panelKind === "Light"
            node: visible ? propertiesPanel.typedLeader : null
            copyType: propertiesPanel.leaderType
            copied: propertiesPanel.copied
            rows: [
                { label: "Type", kind: "switch", attribute: "LightType", copy: "LightType",
                  choices: ["Directional", "Point", "Spot"],
                  apply: function (v) { propertiesPanel.typedLeader.setType(v) } },
                { label: "Color", kind: "color", attribute: "Color", copy: true,
                  apply: function (c) { propertiesPanel.typedLeader.setColor(c.r, c.g, c.b) } },
                { label: "Cast shadows", kind: "check", attribute: "CastShadows",
                  apply: function (v) { propertiesPanel.typedLeader.setCastShadows(v) } },
                { label: "Cast light", kind: "check", attribute: "CastLight",
                  apply: function (v) { propertiesPanel.typedLeader.setCastLight(v) } }
            ]
        }
        SettingsAccordion {
            id: effectorAccordion
            objectName: "effectorAccordion"
            Layout.fillWidth: true
            title: "Effector"
            visible: propertiesPanel.panelKind === "Effector"
            node: visible ? propertiesPanel.typedLeader : null
            copyType: propertiesPanel.leaderType
            copied: propertiesPanel.copied
            rows: [
                { label: "Attached joint", kind: "shown",
                  value: function (n) { return propertiesPanel.nameOf(n.getAttributeInfos("AttachedJoint").value) } },
                { label: "Pinning mode", kind: "switch", attribute: "PinningMode", copy: true,
                  choices: propertiesPanel.pinningModes,
                  apply: function (v) { propertiesPanel.typedLeader.setPinningMode(v) } },
                { label: "Up influence", kind: "number", attribute: "UpInfluence", decimals: 0, copy: true,
                  apply: function (v) { propertiesPanel.typedLeader.setUpInfluence(Math.round(v)) } },
                { label: "Priority", kind: "number", attribute: "Priority", decimals: 0, copy: true,
                  apply: function (v) { propertiesPanel.typedLeader.setPriority(Math.round(v)) } }
            ]
        }
        SettingsAccordion {
            id: keyAccordion
            objectName: "keyAccordion"
            Layout.fillWidth: true
            title: "Key"
            visible: propertiesPanel.panelKind === "Key"
            node: visible ? propertiesPanel.typedLeader : null
            rows: [
                { label: "Animated node", kind: "shown",
                  value: function (n) { var a = n.getAnimatedNode(); return a ? a.getName() : "" } },
                { label: "X tangent mode", kind: "switch", choices: propertiesPanel.tangentModes,
                  value: function (n) { return n.xTangentMode },
                  apply: function (v) { currentScene.setSelectedKeysXTangentMode(v) } },
                { label: "Y tangent mode", kind: "switch", choices: propertiesPanel.tangentModes,
                  value: function (n) { return n.yTangentMode },
                  apply: function (v) { currentScene.setSelectedKeysYTangentMode(v) } },
                { label: "Z tangent mode", kind: "switch", choices: propertiesPanel.tangentModes,
                  value: function (n) { return n.zTangentMode },
                  apply: function (v) { currentScene.setSelectedKeysZTangentMode(v) } },
                { label: "Tension", kind: "number", decimals: 2, from: -1, to: 1,
                  value: function (n) { return n.tension },
                  apply: function (v) { propertiesPanel.typedLeader.tension = v } },
                { label: "Continuity", kind: "number", decimals: 2, from: -1, to: 1,
                  value: function (n) { return n.continuity },
                  apply: function (v) { propertiesPanel.typedLeader.continuity = v } },
                { label: "Bias", kind: "number", decimals: 2, from: -1, to: 1,
                  value: function (n) { return n.bias },
                  apply: function (v) { propertiesPanel.typedLeader.bias = v } }
            ]
        }
        SettingsAccordion {
            id: smartFootAccordion
            objectName: "smartFootAccordion"
            Layout.fillWidth: true
            title: "Smart Foot"
            visible: propertiesPanel.panelKind === "SmartFoot"
            node: visible ? propertiesPanel.typedLeader : null
            rows: [
                { label: "Pinning mode", kind: "switch", choices: propertiesPanel.pinningModes,
                  value: function (n) { return n.pinningMode },
                  apply: function (v) { propertiesPanel.typedLeader.pinningMode = v } },
                { label: "Attached ankle", kind: "shown",
                  value: function (n) { return propertiesPanel.nameOf(n.getAttributeInfos("AttachedJoint").value) } },
                { label: "Attached ball", kind: "shown",
                  value: function (n) { return propertiesPanel.nameOf(n.getAttributeInfos("AttachedBall").value) } },
                { label: "Heel pivot trans.", kind: "vector", decimals: 4,
                  value: function (n) { return propertiesPanel.vector3(n.heelPivotTranslation) },
                  apply: function (v) { propertiesPanel.typedLeader.heelPivotTranslation = Qt.vector3d(v[0], v[1], v[2]) } },
                { label: "Ball pivot trans.", kind: "vector", decimals: 4,
                  value: function (n) { return propertiesPanel.vector3(n.ballPivotTranslation) },
                  apply: function (v) { propertiesPanel.typedLeader.ballPivotTranslation = Qt.vector3d(v[0], v[1], v[2]) } },
                { label: "Toe pivot trans.", kind: "vector", decimals: 4,
                  value: function (n) { return propertiesPanel.vector3(n.toePivotTranslation) },
                  apply: function (v) { propertiesPanel.typedLeader.toePivotTranslation = Qt.vector3d(v[0], v[1], v[2]) } },
                { label: "Roll", kind: "number", decimals: 2, value: function (n) { return n.roll },
                  apply: function (v) { propertiesPanel.typedLeader.roll = v } },
                { label: "Heel straight angle", kind: "number", decimals: 2,
                  value: function (n) { return n.heelStraightAngle },
                  apply: function (v) { propertiesPanel.typedLeader.heelStraightAngle = v } },
                { label: "Max. bend angle", kind: "number", decimals: 2, value: function (n) { return n.maxBendAngle },
                  apply: function (v) { propertiesPanel.typedLeader.maxBendAngle = v } },
                { label: "Toe straight angle", kind: "number", decimals: 2,
                  value: function (n) { return n.toeStraightAngle },
                  apply: function (v) { propertiesPanel.typedLeader.toeStraightAngle = v } },
                { label: "Up influence", kind: "number", decimals: 0, value: function (n) { return n.upInfluence },
                  apply: function (v) { propertiesPanel.typedLeader.upInfluence = Math.round(v) } },
                { label: "Footprint scale", kind: "number", decimals: 2,
                  value: function (n) { return n.footprintScale },
                  apply: function (v) { propertiesPanel.typedLeader.footprintScale = v } }
            ]
        }
        SettingsAccordion {
            id: pivotAccordion
            objectName: "pivotAccordion"
            Layout.fillWidth: true
            title: "Pivot"
            visible: propertiesPanel.panelKind === "Pivot"
        }

        // The scene's settings.
        SettingsAccordion {
            id: camera
            objectName: "cameraSettings"
            Layout.fillWidth: true
            title: "Camera Settings"
            visible: propertiesPanel.sceneMode === 0
            rows: [
                { label: "Translate", kind: "vector", decimals: 4, attribute: "Position",
                  apply: function (v) { camera.node.setPosition(v[0], v[1], v[2]) } },
                { label: "Rotate", kind: "vector", decimals: 4, value: function (n) { return n.getOrientation() },
                  apply: function (v) { camera.node.setOrientation(v[0], v[1], v[2]) } },
                { label: "Resolution", kind: "shown",
                  value: function (n) {
                      return n.getAttributeInfos("Width").value + " \u00d7 " + n.getAttributeInfos("Height").value
                  } },
                { label: "Projection", kind: "switch", attribute: "Projection", choices: ["Orthographic", "Perspective"],
                  apply: function (v) { camera.node.setProjection(v) } },
                { label: "Field of view", kind: "number", attribute: "FoV", decimals: 2, from: 0, to: 10000,
                  apply: function (v) { camera.node.setFoV(v) } },
                { label: "Orthographic width", kind: "number", attribute: "OrthoWidth", decimals: 2, from: 0, to: 10000,
                  apply: function (v) { camera.node.setOrthoWidth(v) } },
                { label: "Z near", kind: "number", attribute: "ZNear", decimals: 2, from: 0, to: 10000,
                  apply: function (v) { camera.node.setZNear(v) } },
                { label: "Z far", kind: "number", attribute: "ZFar", decimals: 2, from: 0, to: 10000,
                  apply: function (v) { camera.node.setZFar(v) } }
            ]
        }
        SettingsAccordion {
            id: display
            objectName: "displaySettings"
            Layout.fillWidth: true
            title: "Display Settings"
            visible: propertiesPanel.sceneMode === 0
            // The display actions hold the menu's check marks: a box sets the scene, and both read it back.
            function viaAction(action, setter) {
                return function (v) {
                    if (propertiesPanel.userActions)
                        propertiesPanel.userActions.setDisplayMark(setter, v)
                    else
                        currentScene[setter](v)
                }
            }
            function flag(name) {
                return display.node ? display.node.getAttributeInfos(name).value === true : false
            }
            rows: [
                { label: "Grid", kind: "check", attribute: "GridVisibility",
                  apply: display.viaAction("setGridVisibilityAction", "setGridVisibility") },
                { label: "Wireframe", kind: "check", attribute: "WireframeVisibility",
                  apply: display.viaAction("setWireframeVisibilityAction", "setWireframeVisibility") },
                { label: "Shadows", kind: "check", attribute: "ShadowsVisibility",
                  enabled: function () { return display.flag("LightsVisibility") && !display.flag("FlashlightVisibility") },
                  apply: display.viaAction("setShadowsVisibilityAction", "setShadowsVisibility") },
                { label: "Skin weights", kind: "check", attribute: "SkinWeightsVisibility",
                  apply: display.viaAction("setSkinWeightsVisibilityAction", "setSkinWeightsVisibility") },
                { label: "Joints", kind: "check", attribute: "JointsVisibility",
                  apply: display.viaAction("setJointsVisibilityAction", "setJointsVisibility") },
                { label: "Meshes", kind: "check", attribute: "MeshesVisibility",
                  apply: display.viaAction("setMeshesVisibilityAction", "setMeshesVisibility") },
                { label: "Effectors", kind: "check", attribute: "EffectorsVisibility",
                  apply: function (v) { currentScene.setEffectorsVisibility(v) } },
                { label: "Lights", kind: "check", attribute: "LightsVisibility",
                  apply: function (v) {
                      currentScene.setLightsVisibility(v)
                      if (v)
                          currentScene.setFlashlightVisibility(false)
                      else
                          display.viaAction("setShadowsVisibilityAction", "setShadowsVisibility")(false)
                      display.refresh()
                  } },
                { label: "Ground", kind: "check", attribute: "GroundVisibility",
                  apply: function (v) { currentScene.setGroundVisibility(v) } },
                { label: "Tripods", kind: "check", attribute: "EffTripodsVisibility",
                  apply: function (v) { currentScene.setEffTripodsVisibility(v) } },
                { label: "Textures", kind: "check", attribute: "TexturesVisibility",
                  apply: function (v) { currentScene.setTexturesVisibility(v) } },
                { label: "Fast lighting", kind: "check", attribute: "FlashlightVisibility",
                  apply: function (v) {
                      currentScene.setFlashlightVisibility(v)
                      if (v) {
                          display.viaAction("setShadowsVisibilityAction", "setShadowsVisibility")(false)
                          currentScene.setLightsVisibility(false)
                      }
                      display.refresh()
                  } },
                { label: "Trajectories", kind: "check", attribute: "TrajectoryVisibility",
                  apply: function (v) { currentScene.setTrajectoryVisibility(v) } },
                { label: "Joints size", kind: "number", attribute: "JointsSize", decimals: 2, from: 0, to: 100,
                  apply: function (v) { currentScene.setJointsSize(v) } },
                { label: "Gizmos size", kind: "number", attribute: "GizmosSize", decimals: 2, from: 0, to: 100,
                  apply: function (v) { currentScene.setGizmosSize(v) } },
                { label: "Gizmos speed", kind: "number", attribute: "GizmosSensitivity", decimals: 2, from: 0, to: 100,
                  apply: function (v) { currentScene.setGizmosSensitivity(v) } },
                { label: "Ambient color", kind: "color",
                  value: function () {
                      var s = currentScene.getDefaultSceneSettings()
                      return s ? s.getAttributeInfos("GlobalAmbient").value : undefined
                  },
                  apply: propertiesPanel.rgbSetter("setAmbientColor") },
                { label: "Background up color", kind: "color", attribute: "BckgUpColor",
                  apply: propertiesPanel.rgbSetter("setBackgroundColorUp") },
                { label: "Background down color", kind: "color", attribute: "BckgDownColor",
                  apply: propertiesPanel.rgbSetter("setBackgroundColorDown") }
            ]
        }
        SettingsAccordion {
            id: sketch
            objectName: "sketchSettings"
            Layout.fillWidth: true
            title: "Sketch Settings"
            visible: propertiesPanel.sceneMode === 0
            rows: [
                { label: "Tracking mode", kind: "switch", attribute: "TrackingMode", choices: ["Position", "Shape"],
                  apply: function (v) { currentScene.setSketchTrackingMode(v) } },
                { label: "Partial Curve Edit", kind: "buttons", choices: ["Enable", "Disable"],
                  apply: function (i) { currentScene.setPartialCurveEdit(i) } },
                { label: "Twist killing", kind: "check", attribute: "Twist",
                  apply: function (v) { currentScene.toggleTwist(v) } },
                { label: "Auto. branch", kind: "check", attribute: "AutoBranch",
                  apply: function (v) { currentScene.toggleAutoBranch(v) } },
                { label: "Brush threshold", kind: "number", attribute: "BrushThreshold", decimals: 0, from: 0, to: 100,
                  apply: function (v) { currentScene.setBrushThreshold(Math.round(v)) } },
                { label: "Stroke width", kind: "number", attribute: "SketchWidth", decimals: 2, from: 0, to: 100,
                  apply: function (v) { currentScene.setSketchWidth(v) } },
                { label: "Stroke color", kind: "color", attribute: "SketchColor",
                  apply: propertiesPanel.rgbSetter("setSketchColor") }
            ]
        }
        SettingsAccordion {
            id: mirror
            objectName: "mirrorSettings"
            Layout.fillWidth: true
            title: "Mirror Settings"
            visible: propertiesPanel.sceneMode === 0
            rows: [
                { label: "Reference plane", kind: "switch", attribute: "ReferencePlane",
                  choices: ["Auto", "YZ", "XZ", "XY"], apply: function (v) { currentScene.mirrorReferencePlane(v) } },
                { label: "Direction", kind: "switch", attribute: "Direction", choices: ["Opposite", "Self"],
                  apply: function (v) { currentScene.mirrorDirection(v) } },
                { label: "Operation", kind: "switch", attribute: "Operation", choices: ["Mirror", "Identity"],
                  apply: function (v) { currentScene.mirrorOperation(v) } }
            ]
        }
        SettingsAccordion {
            id: ik
            objectName: "ikSettings"
            Layout.fillWidth: true
            title: "IK Settings"
            visible: propertiesPanel.sceneMode === 0
            rows: [
                { label: "Select IK Type", kind: "switch", attribute: "PFIKMode",
                  choices: ["Single Frame IK", "Per Frame IK"], apply: function (v) { currentScene.setPFIKMode(v) } },
                { label: "PFIK Ghost Visualization", kind: "switch", attribute: "PFIKGhostVis",
                  choices: ["Deactivated", "Activated"], apply: function (v) { currentScene.setPFIKGhostVis(v) } },
                { label: "Per Frame IK Mode", kind: "switch", attribute: "NumIKMode", choices: ["Serial", "MultiCore"],
                  apply: function (v) { currentScene.setNumIKMode(v) } },
                { label: "IK reference pose mode", kind: "switch", attribute: "RefPoseMode",
                  choices: ["Deactivated", "Manual", "Auto"],
                  apply: function (v) {
                      currentScene.setRefPoseMode(v)
                      currentScene.setRefPoseVisibility(v !== 0 && ik.refPoseVisible)
                  } },
                { label: "Reference pose", kind: "buttons", choices: ["Set current as Reference"],
                  apply: function () { currentScene.setCurrentPoseAsRefPose() } },
                { label: "Preferred bends", kind: "buttons", choices: ["Set current as Preferred"],
                  apply: function () { currentScene.setCurrentPoseAsPreferredPose() } },
                { label: "Visible", kind: "check", value: function () { return ik.refPoseVisible },
                  apply: function (v) {
                      ik.refPoseVisible = v
                      currentScene.setRefPoseVisibility(v && Number(ik.node.getAttributeInfos("RefPoseMode").value) !== 0)
                  } },
                { label: "Max. iterations per frame", kind: "number", attribute: "NumIKMaxIters", decimals: 0,
                  apply: function (v) { currentScene.setNumIKMaxIters(Math.round(v)) } },
                { label: "Max. damping factor", kind: "number", attribute: "NumIKMaxDamping", decimals: 2,
                  apply: function (v) { currentScene.setNumIKMaxDamping(v) } },
                { label: "Rel. trans. tolerance", kind: "number", attribute: "NumIKRelTransTolerance", decimals: 0,
                  scale: 1000, apply: function (v) { currentScene.setNumIKRelTransTolerance(v) } },
                { label: "Playblast max. iterations per frame", kind: "number", attribute: "PlayblastNumIKMaxIters",
                  decimals: 0, apply: function (v) { currentScene.setPlayblastNumIKMaxIters(Math.round(v)) } },
                { label: "Playblast max. damping factor", kind: "number", attribute: "PlayblastNumIKMaxDamping",
                  decimals: 2, apply: function (v) { currentScene.setPlayblastNumIKMaxDamping(v) } },
                { label: "Playblast rel. trans. tolerance", kind: "number",
                  attribute: "PlayblastNumIKRelTransTolerance", decimals: 0, scale: 1000,
                  apply: function (v) { currentScene.setPlayblastNumIKRelTransTolerance(v) } }
            ]
            // The "Visible" box: what the reference pose shows once a mode other than "Deactivated" is chosen.
            property bool refPoseVisible: true
            onVisibleChanged: if (visible) propertiesPanel.refreshIk()
        }
        SettingsAccordion {
            id: ghosts
            objectName: "ghostsSettings"
            Layout.fillWidth: true
            title: "Ghosts View Settings"
            visible: propertiesPanel.sceneMode === 0 && quenvar.ghostsViewEnabled()
            rows: [
                { label: "Visibility", kind: "check", attribute: "Visibility",
                  apply: function (v) { currentScene.setGhostsVisibility(v) } },
                { label: "View Mode", kind: "switch", attribute: "ViewMode", choices: ["On frames", "On keys"],
                  apply: function (v) { currentScene.setGhostsViewMode(v) } },
                { label: "Start frame", kind: "number", attribute: "StartFrame", decimals: 2, from: 0, to: 20,
                  apply: function (v) { currentScene.setGhostsStartFrame(v) } },
                { label: "End frame", kind: "number", attribute: "EndFrame", decimals: 2, from: 0, to: 20,
                  apply: function (v) { currentScene.setGhostsEndFrame(v) } },
                { label: "Snapping", kind: "number", attribute: "Snapping", decimals: 2, from: 0, to: 20,
                  apply: function (v) { currentScene.setGhostsSnapping(v) } },
                { label: "Intensity", kind: "number", attribute: "Intensity", decimals: 2, from: 0, to: 1,
                  apply: function (v) { currentScene.setGhostsIntensity(v) } },
                { label: "Gradient", kind: "heading" },
                { label: "Preceding end", kind: "color", attribute: "PrecedingEndColor", indent: true,
                  apply: propertiesPanel.colorSetter("setGhostsPrecedingEndColor") },
                { label: "Preceding start", kind: "color", attribute: "PrecedingStartColor", indent: true,
                  apply: propertiesPanel.colorSetter("setGhostsPrecedingStartColor") },
                { label: "Following start", kind: "color", attribute: "FollowingStartColor", indent: true,
                  apply: propertiesPanel.colorSetter("setGhostsFollowingStartColor") },
                { label: "Following end", kind: "color", attribute: "FollowingEndColor", indent: true,
                  apply: propertiesPanel.colorSetter("setGhostsFollowingEndColor") }
            ]
        }
        SettingsAccordion {
            id: curvesView
            objectName: "curvesViewSettings"
            Layout.fillWidth: true
            title: "Anim. Curves View Settings"
            visible: propertiesPanel.sceneMode === 1
            rows: [
                { label: "Background opacity", kind: "number", attribute: "AcvLayerOpacity", decimals: 2, from: 0,
                  to: 100, apply: function (v) { currentScene.setAcvLayerOpacity(v) } }
            ]
        }
        SettingsAccordion {
            id: streaming
            objectName: "streamingSettings"
            Layout.fillWidth: true
            title: "Streaming Settings"
            visible: quenvar.streamingEnabled()
            rows: [
                { label: "Server mode", kind: "switch", attribute: "StreamingMode",
                  choices: ["Deactivated", "Manual", "Auto"], apply: function (v) { currentScene.setStreamingMode(v) } },
                { label: "Send", kind: "buttons", choices: ["Send joints values", "Send Selected Joints Values"],
                  apply: function (i) { currentScene.sendJointsValues(i === 1) } },
                { label: "Frequency (in FPS)", kind: "number", attribute: "StreamingFPS", decimals: 0,
                  apply: function (v) { currentScene.setStreamingFPS(Math.round(v)) } },
                { label: "When becoming inactive", kind: "heading" },
                { label: "Send joint values", kind: "check", attribute: "SendInactive", indent: true,
                  apply: function (v) { currentScene.setSendInactive(v) } },
                { label: "Continue streaming", kind: "check", attribute: "StreamInactive", indent: true,
                  apply: function (v) { currentScene.setStreamInactive(v) } }
            ]
        }
    }
}
