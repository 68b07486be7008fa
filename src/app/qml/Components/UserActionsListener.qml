import QtQuick 2.15

// Every user action of the application with its shortcut. Menus, tool buttons and the view bind to these;
// all scene changes go through the objects the core publishes.
Item {
    id: actions
    visible: false

    // The main window, for the few actions that are its own (camera navigation, geometry, panels).
    property var window
    // 0 camera view, 1 animation-curves view.
    property int sceneMode: 0
    // True while a spin box's field has the keyboard focus: Esc then only leaves the field.
    property bool numberFieldFocused: false
    // True while a menu of the bar is open: Esc then only closes the menu, as a user expects of any menu.
    property bool menuOpen: false
    // True while a panel that Esc closes is open in the main window: Esc then only closes the panel. The panel
    // holds the key too, and two holders of one key would take it in turns.
    property bool panelOpen: false
    property bool experimentalMenuVisible: false
    // True while typed keys are the scene's: the main window has the keyboard and none of its text inputs has
    // the focus. Every action's shortcut follows it.
    property bool keysReachScene: true
    function bindKeysReachScene() {
        for (var name in actions) {
            var action = actions[name]
            if (action && action !== actions && action.keysReachScene !== undefined)
                action.keysReachScene = Qt.binding(function () { return actions.keysReachScene })
        }
    }

    function cs() { return currentScene }
    function inCurvesView() { return sceneMode === 1 }

    // Files.
    property BaseAction createNewSceneAction: BaseAction {
        text: "New"; shortcut: "Ctrl+N"
        onTriggered: {
            if (currentScene.isModified())
                window.showSavePanel("new")
            else
                window.createNewScene()
        }
    }
    property BaseAction openQnvroSceneAction: BaseAction {
        text: "Open Qnvro Scene"; shortcut: "Ctrl+2"
        onTriggered: currentScene.isModified() ? window.showSavePanel("qnvro") : currentScene.openQnvroScene()
    }
    property BaseAction openVizaSceneAction: BaseAction {
        text: "Open Viza Scene"; shortcut: "Ctrl+3"
        onTriggered: currentScene.isModified() ? window.showSavePanel("viza") : currentScene.openVizaScene()
    }
    property BaseAction openAction: BaseAction {
        text: "Open..."; shortcut: "Ctrl+O"
        onTriggered: currentScene.isModified() ? window.showSavePanel("open") : window.showDialog("open")
    }
    property BaseAction mergeAction: BaseAction { text: "Merge..."; onTriggered: window.showDialog("merge") }
    property BaseAction importAction: BaseAction {
        text: "Import Character..."; shortcut: "Ctrl+I"; onTriggered: window.showDialog("import")
    }
    property BaseAction exportAnimationAction: BaseAction {
        text: "Export Animation..."; onTriggered: window.showDialog("exportAnimation")
    }
    property BaseAction saveAction: BaseAction {
        text: "Save"; shortcut: "Ctrl+S"
        onTriggered: {
            if (currentScene.getWorkingFileFullPath() === "")
                saveAsAction.trigger()
            else
                currentScene.save("")
        }
    }
    property BaseAction saveAsAction: BaseAction {
        text: "Save As..."; shortcut: "Ctrl+Shift+S"; onTriggered: window.showDialog("saveAs")
    }
    property BaseAction quitAction: BaseAction {
        text: "Quit"; shortcut: "Ctrl+Q"
        onTriggered: window.askToQuit()
    }

    // Edit.
    property BaseAction undoAction: BaseAction { text: "Undo"; shortcut: "Ctrl+Z"; onTriggered: currentScene.undo() }
    property BaseAction redoAction: BaseAction { text: "Redo"; shortcut: "Ctrl+Y"; onTriggered: currentScene.redo() }
    property BaseAction activateSelectionBrushAction: BaseAction {
        text: "Select"; shortcut: "Q"; onTriggered: window.setBrush(0)
    }
    property BaseAction activateTranslateIKBrushAction: BaseAction {
        text: "Translate IK"; shortcut: "W"; onTriggered: window.setBrush(1)
    }
    property BaseAction activateRotateIKBrushAction: BaseAction {
        text: "Rotate IK"; shortcut: "E"; onTriggered: window.setBrush(2)
    }
    property BaseAction activateRotateFKBrushAction: BaseAction {
        text: "Rotate FK"; shortcut: "F"; onTriggered: window.setBrush(4)
    }
    property BaseAction activateScalingBrushAction: BaseAction { text: "Scale"; shortcut: "R" }
    property BaseAction toggleRootSelectionGroupAction: BaseAction {
        text: "Toggle Root Selection"; shortcut: "1"; active: !actions.inCurvesView()
        onTriggered: currentScene.toggleRootSelectionGroup()
    }
    property BaseAction clearCurrentSelectionAction: BaseAction {
        text: "Clear Selection"; shortcut: "Esc"
        active: !actions.numberFieldFocused && !actions.menuOpen && !actions.panelOpen
        onTriggered: {
            if (actions.inCurvesView())
                currentScene.clearDefaultKeysInACVSelectionGroup()
            else
                currentScene.clearDefaultNodesSelectionGroup()
        }
    }
    property BaseAction moveSelectionUpAction: BaseAction {
        text: "Move Selection Up"; shortcut: "Shift+Up"
        onTriggered: currentScene.moveDefaultNodesSelectionGroup("Up", true)
    }
    property BaseAction moveAddSelectionUpAction: BaseAction {
        text: "Select Nodes Above Selection"; shortcut: "Shift+Right"
        onTriggered: currentScene.moveDefaultNodesSelectionGroup("Up", false)
    }
    property BaseAction moveSelectionDownAction: BaseAction {
        text: "Move Selection Down"; shortcut: "Shift+Down"
        onTriggered: currentScene.moveDefaultNodesSelectionGroup("Down", true)
    }
    property BaseAction moveAddSelectionDownAction: BaseAction {
        text: "Select Nodes Below Selection"; shortcut: "Shift+Left"
        onTriggered: currentScene.moveDefaultNodesSelectionGroup("Down", false)
    }
    property BaseAction copyAction: BaseAction {
        text: "Copy"; shortcut: "Ctrl+C"; onTriggered: currentScene.copySelectedJoints()
    }
    property BaseAction pasteAction: BaseAction {
        text: "Paste"; shortcut: "Ctrl+V"; onTriggered: currentScene.pasteSelectedJoints()
    }
    property BaseAction mirrorAction: BaseAction { text: "Mirror"; shortcut: "Ctrl+M"; onTriggered: currentScene.mirror(0) }
    property BaseAction deleteSelectedNodesAction: BaseAction {
        text: "Delete Selected Nodes"; shortcut: "Backspace"; onTriggered: currentScene.deleteSelectedNodes()
    }
    property BaseAction resetJointsAction: BaseAction {
        text: "Reset Joints"; shortcut: "Ctrl+R"; onTriggered: currentScene.resetSelectedJoints()
    }
    property BaseAction switchToPreviousManipulationSpaceAction: BaseAction {
        text: "Switch to Previous Space"; shortcut: "Ctrl+-"
        onTriggered: currentScene.switchToPreviousManipulationSpace()
    }
    property BaseAction switchToNextManipulationSpaceAction: BaseAction {
        text: "Switch to Next Space"; shortcut: "Ctrl++"; onTriggered: currentScene.switchToNextManipulationSpace()
    }
    property BaseAction switchToPreviousManipulationModeAction: BaseAction {
        text: "Previous Manipulation Mode"; shortcut: "-"; onTriggered: currentScene.switchToPreviousManipulationMode()
    }
    property BaseAction switchToNextManipulationModeAction: BaseAction {
        text: "Next Manipulation Mode"; shortcut: "+"; onTriggered: currentScene.switchToNextManipulationMode()
    }
    property BaseAction createSelectionGroupAction: BaseAction {
        text: "Create Selection Group"; shortcut: "Ctrl+G"; onTriggered: currentScene.createSelectionGroup()
    }
    property BaseAction toggleSelectionModeAction: BaseAction {
        text: "Toggle Selection Mode"; shortcut: "Ctrl+T"
        onTriggered: window.strokeSelectionMode = !window.strokeSelectionMode
    }

    // Sketch.
    property BaseAction activateSketchBrushAction: BaseAction {
        text: "Sketch"; shortcut: "S"
        onTriggered: {
            currentScene.setSketchSketchingMode(0)
            window.setBrush(5)
            currentScene.setPFIKMode(0)
        }
    }
    property BaseAction activatePlanarSketchBrushAction: BaseAction {
        text: "Planar Sketch"; shortcut: "D"
        onTriggered: {
            currentScene.setSketchSketchingMode(1)
            window.setBrush(6)
            currentScene.setPFIKMode(0)
        }
    }
    property BaseAction activateCurveEditBrushAction: BaseAction {
        text: "Curve Edit"; shortcut: "A"
        onTriggered: {
            if (!quenvar.motionEditingEnabled())
                return
            window.setBrush(8)
            currentScene.setPFIKMode(1)
            currentScene.setNumIKMaxIters(20)
        }
    }

    // NumIK.
    property BaseAction attachNumIKEffectorAction: BaseAction {
        text: "Attach Position Effector"; shortcut: "Y"; onTriggered: currentScene.attachNumIKEffector()
    }
    property BaseAction attachSmartFootAction: BaseAction {
        text: "Attach Smart Foot"; onTriggered: currentScene.attachSmartFoot()
    }
    property BaseAction increaseSelectedJointsAndEffectorsUpInfluenceAction: BaseAction {
        text: "Increase Up Influence"; shortcut: "C"
        onTriggered: currentScene.increaseSelectedJointsAndEffectorsUpInfluence()
    }
    property BaseAction decreaseSelectedJointsAndEffectorsUpInfluenceAction: BaseAction {
        text: "Decrease Up Influence"; shortcut: "V"
        onTriggered: currentScene.decreaseSelectedJointsAndEffectorsUpInfluence()
    }
    property BaseAction increaseSelectedJointsDefaultDownInfluenceAction: BaseAction {
        text: "Increase Down Influence"; shortcut: "B"
        onTriggered: currentScene.increaseSelectedJointsDefaultDownInfluence()
    }
    property BaseAction decreaseSelectedJointsDefaultDownInfluenceAction: BaseAction {
        text: "Decrease Down Influence"; shortcut: "N"
        onTriggered: currentScene.decreaseSelectedJointsDefaultDownInfluence()
    }

    // Animate.
    property BaseAction togglePlayPauseAnimationAction: BaseAction {
        text: "Toggle Play/Pause"; shortcut: "Space"; onTriggered: currentScene.togglePlayPause()
    }
    property BaseAction goToPlaybackStartFrameAction: BaseAction {
        text: "Go to Playback Start Frame"; shortcut: "Up"
        onTriggered: actions.inCurvesView() ? currentScene.goToPlaybackStartFrameInACV()
                                            : currentScene.goToPlaybackStartFrame()
    }
    property BaseAction goToPreviousFrameAction: BaseAction {
        text: "Go to Previous Frame"; shortcut: "Left"
        onTriggered: actions.inCurvesView() ? currentScene.goToPreviousFrameInACV() : currentScene.goToPreviousFrame()
    }
    property BaseAction goToNextFrameAction: BaseAction {
        text: "Go to Next Frame"; shortcut: "Right"
        onTriggered: actions.inCurvesView() ? currentScene.goToNextFrameInACV() : currentScene.goToNextFrame()
    }
    property BaseAction goToPlaybackEndFrameAction: BaseAction {
        text: "Go to Playback End Frame"; shortcut: "Down"
        onTriggered: actions.inCurvesView() ? currentScene.goToPlaybackEndFrameInACV()
                                            : currentScene.goToPlaybackEndFrame()
    }
    property BaseAction keySelectedAction: BaseAction {
        text: "Key Selected Joints"; shortcut: "K"; onTriggered: currentScene.keySelected()
    }
    property BaseAction deleteSelectedKeysAction: BaseAction {
        text: "Delete Selected Keys"; shortcut: "Ctrl+Backspace"; onTriggered: currentScene.deleteSelectedKeys()
    }

    // Display.
    property BaseAction activateCameraViewModeAction: BaseAction {
        text: "Switch to Camera View"; shortcut: "F2"
        onTriggered: actions.showSceneMode(0)
    }
    property BaseAction activateAnimCurvesModeAction: BaseAction {
        text: "Switch to Anim. Curves View"; shortcut: "F3"
        onTriggered: {
            if (quenvar.animationCurvesEnabled())
                actions.showSceneMode(1)
        }
    }
    // The screen named in the usage data is the view the scene shows, which may have refused the switch.
    function showSceneMode(mode) {
        currentScene.setSceneMode(mode)
        quenvar.currentScreenName = window.readSceneMode() === 1 ? "AnimCurvesView" : "CameraView"
    }
    property BaseAction setGridVisibilityAction: BaseAction {
        text: "Grid"; shortcut: "Alt+1"; checkable: true; checked: true
        onTriggered: actions.setDisplayMark("setGridVisibility", checked)
    }
    property BaseAction setWireframeVisibilityAction: BaseAction {
        text: "Wireframe"; shortcut: "Alt+2"; checkable: true; checked: false
        onTriggered: actions.setDisplayMark("setWireframeVisibility", checked)
    }
    property BaseAction setShadowsVisibilityAction: BaseAction {
        text: "Shadows"; shortcut: "Alt+3"; checkable: true; checked: true
        onTriggered: actions.setDisplayMark("setShadowsVisibility", checked)
    }
    property BaseAction setSkinWeightsVisibilityAction: BaseAction {
        text: "SkinWeights"; checkable: true; checked: false
        onTriggered: actions.setDisplayMark("setSkinWeightsVisibility", checked)
    }
    property BaseAction setJointsVisibilityAction: BaseAction {
        text: "Joints"; shortcut: "Alt+4"; checkable: true; checked: true
        onTriggered: actions.setDisplayMark("setJointsVisibility", checked)
    }
    property BaseAction setMeshesVisibilityAction: BaseAction {
        text: "Meshes"; shortcut: "Alt+5"; checkable: true; checked: true
        onTriggered: actions.setDisplayMark("setMeshesVisibility", checked)
    }
    property BaseAction resetWorkspaceAction: BaseAction { text: "Reset Workspace"; onTriggered: window.resetWorkspace() }
    property BaseAction increaseJointsSizeAction: BaseAction {
        text: "Increase Joints Size"; shortcut: "Alt+,"; onTriggered: window.changeJointsSize(0.01)
    }
    property BaseAction decreaseJointsSizeAction: BaseAction {
        text: "Decrease Joints Size"; shortcut: "Alt+."; onTriggered: window.changeJointsSize(-0.01)
    }
    property BaseAction setViewportToFullHDAction: BaseAction {
        text: "Full HD"; shortcut: "Alt+H"; onTriggered: window.setWindowSize(1920, 1080)
    }
    property BaseAction setViewportToHDReadyAction: BaseAction {
        text: "HD Ready"; shortcut: "Ctrl+Alt+H"; onTriggered: window.setWindowSize(1280, 720)
    }

    // Camera.
    property BaseAction snapCameraLeftAction: BaseAction {
        text: "Snap to Left"; shortcut: "Alt+Left"; onTriggered: defaultCamera.snap("Left")
    }
    property BaseAction snapCameraRightAction: BaseAction {
        text: "Snap to Right"; shortcut: "Alt+Right"; onTriggered: defaultCamera.snap("Right")
    }
    property BaseAction snapCameraUpAction: BaseAction {
        text: "Snap Up"; shortcut: "Alt+Up"; onTriggered: defaultCamera.snap("Up")
    }
    property BaseAction snapCameraDownAction: BaseAction {
        text: "Snap Down"; shortcut: "Alt+Down"; onTriggered: defaultCamera.snap("Down")
    }
    property BaseAction rendererFrameAction: BaseAction {
        text: "Frame All Joints"; shortcut: "Z"
        onTriggered: actions.inCurvesView() ? currentScene.rendererFrameKeys() : currentScene.rendererFrameJoints()
    }
    property BaseAction outputPlayblastAction: BaseAction { text: "Playblast"; onTriggered: currentScene.outputPlayblast() }

    // Experimental and developer actions.
    property BaseAction toggleXPModeAction: BaseAction {
        text: "Experimental"; shortcut: "Ctrl+X, Ctrl+P"
        onTriggered: actions.experimentalMenuVisible = !actions.experimentalMenuVisible
    }
    property BaseAction openScriptAction: BaseAction { text: "Open Script..."; onTriggered: window.showDialog("openScript") }
    property BaseAction showScriptingWindowAction: BaseAction {
        text: "Show Scripting Window..."; onTriggered: window.showDialog("scriptingWindow")
    }
    property BaseAction executeJSScriptAction: BaseAction {
        text: "Execute Script"; shortcut: "Ctrl+Return"; onTriggered: window.executeScriptWindowText()
    }
    property BaseAction runTestsAction: BaseAction {
        text: "Run Functional Tests"; onTriggered: window.showTestResults(quenvar.runFunctionalTests()[0])
    }
    property BaseAction runGUITestsAction: BaseAction { text: "Run GUI Tests"; onTriggered: window.runGUITests() }
    property BaseAction testAction: BaseAction { text: "Test"; onTriggered: quenvar.test() }
    property BaseAction reloadGLSLShadersAction: BaseAction {
        text: "Reload GLSL Shaders"; onTriggered: quenvar.reloadGLSLShaders()
    }
    property BaseAction shapedCursorAction: BaseAction {
        text: "Shaped cursor"; onTriggered: quenvar.switchToShapedCursor()
    }
    property BaseAction toggleMsaaAction: BaseAction {
        text: "Toggle Msaa"; checkable: true; checked: true; onTriggered: quenvar.toggleMsaaOnOff()
    }
    property BaseAction visualizeSketchAction: BaseAction {
        text: "Visualize Sketch"; checkable: true; onTriggered: actions.setSketchMark("visualizeSketch", checked)
    }
    property BaseAction verboseSketchAction: BaseAction {
        text: "Verbose Sketch"; checkable: true; onTriggered: actions.setSketchMark("verboseSketch", checked)
    }
    property BaseAction cameraNormalAction: BaseAction {
        text: "Camera Normal"; checkable: true; onTriggered: actions.setSketchMark("toggleCameraNormal", checked)
    }
    property BaseAction windowAction: BaseAction {
        text: "Window"; checkable: true; onTriggered: actions.setSketchMark("toggleWindow", checked)
    }
    property BaseAction renormalizeAction: BaseAction {
        text: "Renormalize"; checkable: true; onTriggered: actions.setSketchMark("toggleRenormalization", checked)
    }
    property BaseAction twistRemovalAction: BaseAction {
        text: "Twist Removal"; checkable: true; onTriggered: actions.setSketchMark("toggleTwist", checked)
    }
    property BaseAction saveStateAction: BaseAction {
        text: "Save State"; onTriggered: currentScene.saveState({ "width": window.width, "height": window.height })
    }
    property BaseAction loadStateAction: BaseAction {
        text: "Load State"
        onTriggered: {
            var state = currentScene.loadState()
            if (state && state.width && state.height) {
                window.width = state.width
                window.height = state.height
            }
        }
    }
    property BaseAction whiteBackgroundAction: BaseAction {
        text: "White Background"; checkable: true
        // The background lives in the renderer: the mark goes back when the scene refused the change.
        onTriggered: {
            if (!currentScene.whiteBackground(checked))
                checked = !checked
        }
    }
    property BaseAction toggleAnimLayersWindowAction: BaseAction {
        text: "Show / Hide Anim Layers"; onTriggered: window.toggleAnimLayersWindow()
    }
    property BaseAction createNewAnimLayerAction: BaseAction {
        text: "Create New Animation Layer"; onTriggered: currentScene.createNewAnimLayer("New anim layer")
    }
    property BaseAction importAnimationAction: BaseAction {
        text: "Import Animation"; onTriggered: window.showDialog("importAnimation")
    }
    property BaseAction createTrailAction: BaseAction { text: "Create Trail"; onTriggered: currentScene.createTrails() }
    property BaseAction iconsViewerAction: BaseAction { text: "Icons Viewer"; onTriggered: window.showDialog("iconsViewer") }
    property BaseAction createLightAction: BaseAction {
        text: "Create Light"; shortcut: "Ctrl+L"; onTriggered: currentScene.createLight("MyLight")
    }
    property BaseAction printUndoFromHeadAction: BaseAction {
        text: "Print Undo"; shortcut: "Ctrl+U"; onTriggered: currentScene.printUndoFromHead()
    }
    property BaseAction takeScreenShotAction: BaseAction {
        text: "Screenshot"; shortcut: "Alt+P"; onTriggered: currentScene.takeScreenShot()
    }
    property BaseAction switchRendererDebugModeAction: BaseAction {
        text: "Renderer Debug Mode"; shortcut: "Shift+O"; onTriggered: currentScene.rendererTrigger2()
    }
    property BaseAction showFpsActionId: BaseAction {
        text: "Show FPS"; shortcut: "Alt+F"; onTriggered: currentScene.rendererTrigger3()
    }
    property BaseAction showJointLocalAxisActionId: BaseAction {
        text: "Show Joint Local Axis"; shortcut: "Shift+L"; onTriggered: currentScene.rendererTrigger4()
    }
    property BaseAction rendererActionKey: BaseAction {
        text: "Renderer Action"; shortcut: "?"; onTriggered: currentScene.rendererTrigger1()
    }

    // Help.
    property BaseAction goToSupportAction: BaseAction {
        text: "Support..."; shortcut: "F1"; onTriggered: quenvar.openLink(window.supportAddress)
    }
    property BaseAction checkForUpdateAction: BaseAction {
        text: "Check for updates..."; onTriggered: quenvar.checkForUpdate()
    }
    property BaseAction openLogAction: BaseAction { text: "Open Log..."; onTriggered: quenvar.openLog() }
    property BaseAction showShortcutsAction: BaseAction { text: "Shortcuts..."; onTriggered: window.showDialog("shortcuts") }
    property BaseAction showGettingStartedAction: BaseAction {
        text: "Getting Started..."; onTriggered: window.showDialog("gettingStarted")
    }
    property BaseAction showRatingAction: BaseAction { text: "Rate Quenvar..."; onTriggered: window.showDialog("rating") }
    property BaseAction showUsageDataAction: BaseAction {
        text: "Help improve Quenvar..."; onTriggered: window.showDialog("usageData")
    }
    property BaseAction releaseNotesAction: BaseAction {
        text: "Release Notes..."; onTriggered: quenvar.openLink(window.supportAddress + "release-notes")
    }
    property BaseAction showAboutAction: BaseAction { text: "About Quenvar..."; onTriggered: window.showDialog("about") }

    // The check marks of the display and sketch items follow the scene's settings nodes, which a new scene, an
    // opened file, a script or a peer may change behind the menus.
    readonly property var displayMarks: [[setGridVisibilityAction, "GridVisibility"],
        [setWireframeVisibilityAction, "WireframeVisibility"], [setShadowsVisibilityAction, "ShadowsVisibility"],
        [setSkinWeightsVisibilityAction, "SkinWeightsVisibility"], [setJointsVisibilityAction, "JointsVisibility"],
        [setMeshesVisibilityAction, "MeshesVisibility"]]
    readonly property var sketchMarks: [[visualizeSketchAction, "Visual"], [verboseSketchAction, "Verbose"],
        [cameraNormalAction, "CameraNormal"], [windowAction, "Window"], [renormalizeAction, "Renormalize"],
        [twistRemovalAction, "Twist"]]
    function readMarks(node, marks) {
        if (!node)
            return
        for (var i = 0; i < marks.length; ++i) {
            var info = node.getAttributeInfos(marks[i][1])
            if (info && info.value !== undefined)
                marks[i][0].checked = info.value === true || info.value === "true"
        }
    }
    function readDisplayMarks() { readMarks(currentScene.getDefaultDisplaySettings(), displayMarks) }
    function readSketchMarks() { readMarks(currentScene.getDefaultSketchSettings(), sketchMarks) }
    // A checkable item flips its mark as it is triggered: the mark is read back from the scene, which may have
    // refused the change (during a playblast or a save) and then signals nothing.
    function setDisplayMark(setter, checked) {
        currentScene[setter](checked)
        readDisplayMarks()
    }
    function setSketchMark(setter, checked) {
        currentScene[setter](checked)
        readSketchMarks()
    }
    function readAllMarks() {
        readDisplayMarks()
        readSketchMarks()
    }
    Component.onCompleted: {
        bindKeysReachScene()
        readAllMarks()
    }
    Connections {
        target: globalSignals
        function onSceneNewCreated() { actions.readAllMarks() }
        function onSceneFileOpened() { actions.readAllMarks() }
        function onSceneDisplaySettingsChanged() { actions.readDisplayMarks() }
        function onSketchSettingVisualChanged() { actions.readSketchMarks() }
        function onSketchSettingVerboseChanged() { actions.readSketchMarks() }
        function onSketchSettingTrackingModeChanged() { actions.readSketchMarks() }
        function onSketchSettingRenormalizeChanged() { actions.readSketchMarks() }
        function onSketchSettingTwistChanged() { actions.readSketchMarks() }
        function onSketchSettingWindowChanged() { actions.readSketchMarks() }
        function onSketchSettingCameraNormalChanged() { actions.readSketchMarks() }
        // A key the user pressed while a long operation ran, which waits for its end rather than being dropped.
        function onShortcutAfterOperation(shortcut) { actions.runShortcut(shortcut) }
    }
    function runShortcut(shortcut) {
        for (var name in actions) {
            var action = actions[name]
            if (action && action !== actions && action.shortcut === shortcut && action.trigger !== undefined) {
                action.trigger()
                return
            }
        }
    }

    // A plain action: it does not fire while another window has the focus.
    property Shortcut createTrailsAction: Shortcut {
        sequence: "Ctrl+T+S"
        onActivated: currentScene.createTrails()
    }
}
