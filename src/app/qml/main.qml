import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import Quenvar 1.0
import "Components"

// The main window: menus, the 3D view with its input area and tool windows, and the animation panel. It talks
// to the core only through the published objects (quenvar, currentScene, defaultCamera, globalSignals).
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    minimumWidth: 640
    minimumHeight: 480
    width: 640
    height: 480
    visible: false
    color: "green"
    title: windowTitle()

    property bool strokeSelectionMode: true
    property bool annotationMode: false
    property string currentAnnotationUuid: ""
    property var annotationStroke: []
    property var temporaryLines: []
    property int previousVisibility: 4
    property int nbLaunches: 1
    property var mainSettings: ({})
    property bool toolCursorVisible: false
    property string toolCursorState: "sketch"
    property int sceneRevision: 0
    readonly property string iconFontFamily: iconFont.name
    readonly property string supportAddress: "https://support.quenvar.example/"
    readonly property var toolWindowLoaders: [brushesLoader, propertiesLoader, sceneViewerLoader, animLayersLoader]
    // Where the tool windows' buttons stand at their default place, down from the top of the view: below the
    // menus, and on platform 1 at least 40 pixels below the window's top.
    readonly property int toolButtonsTop: Math.max(0, (quenvar.getPlatformId() === 1 ? 40 : 0) - mainMenuBar.height)

    FontLoader {
        id: iconFont
        source: "QnvrFont.ttf"
    }

    menuBar: MainMenuBar {
        id: mainMenuBar
        userActions: actions
    }

    UserActionsListener {
        id: actions
        window: mainWindow
        sceneMode: userInputListener.sceneMode
        numberFieldFocused: isInNumberField(mainWindow.activeFocusItem)
        menuOpen: mainMenuBar.menuShown
        panelOpen: informationPanels.anyOpen || saveChangesPanel.visible || importPanel.visible || exportPanel.visible
            || fileDialogShown
        // A key typed into another window (the scripting window, a tool window), into a text field or pane, or over
        // a panel that asks the user something stays there: the scene's shortcuts take keys from the view and the
        // main window's other controls only.
        keysReachScene: quenvar.focusWindow === mainWindow && !panelOpen
            && !quenvar.takesText(mainWindow.activeFocusItem)
    }

    GLViewport {
        id: glViewport
        objectName: "glViewport"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: animationPanel.top }

        // In the row of the tool windows' 40-pixel buttons, in line with them and right of the last one (at 180):
        // an expanded tool window's content starts below that row, so the name stays in sight whichever are
        // expanded.
        InformationLine {
            anchors { left: parent.left; top: parent.top; leftMargin: 232; topMargin: mainWindow.toolButtonsTop + 12 }
            width: Math.min(parent.width - 240, 800)
            z: 50
        }

        UserInputListener {
            id: userInputListener
            anchors.fill: parent
            window: mainWindow
            pixelRatio: glViewport.pixelRatio
            visualizeSketch: actions.visualizeSketchAction.checked
            cursorShape: Qt.BlankCursor
            onToolCursorChanged: mainWindow.toolCursorState = state
        }

        DropArea {
            objectName: "fileDropArea"
            anchors.fill: parent
            onDropped: mainWindow.openDroppedFiles(drop.urls)
        }

        // The tool's cursor, drawn over everything at the mouse position, its hot spot 6 pixels in.
        Text {
            id: toolCursor
            objectName: "toolCursor"
            z: 100
            visible: mainWindow.toolCursorVisible
            x: userInputListener.mouseX - 6
            y: userInputListener.mouseY - 6
            font.family: mainWindow.iconFontFamily
            font.pixelSize: 18
            color: "white"
            style: Text.Outline
            styleColor: "black"
            text: ({ "sketch": "\uf040", "planarSketch": "\uf1fc", "selection": "\uf245",
                     "rectangleSelection": "\uf096", "translateIK": "\uf047", "rotateIK": "\uf01e",
                     "rotateFK": "\uf021", "translateFK": "\uf0b2" })[mainWindow.toolCursorState] || "\uf245"
        }
    }

    AnimationPanel {
        id: animationPanel
        objectName: "animationPanel"
        userActions: actions
        sceneMode: userInputListener.sceneMode
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 130
    }

    // The import and export panels stand at the right of the view, clear of its middle, where an import frames
    // the model: the scene stays in sight behind them. A window too narrow for that has them as far right as
    // they fit, and a window too low pushes them up into it.
    ExportPanel {
        id: exportPanel
        x: mainWindow.besideTheViewsMiddle(exportPanel)
        y: 12
        margins: 0
        onBrowseRequested: mainWindow.showDialog("exportPanelFile", exportPanel.fileName)
    }
    function exportFileChosen(url) {
        exportPanel.fileName = url.toString()
    }

    ImportPanel {
        id: importPanel
        x: mainWindow.besideTheViewsMiddle(importPanel)
        y: 12
        margins: 0
        onBrowseRequested: mainWindow.showDialog("importPanelFile", importPanel.fileName)
    }
    function besideTheViewsMiddle(panel) {
        return Math.max(0, glViewport.width - panel.width - 12)
    }
    function importFileChosen(url) {
        importPanel.chooseFile(url)
    }

    // Over the view and the animation panel, but under every popup of the overlay: a panel that asks the user
    // something (the save-before panels, the information, import and export panels) stays whole and readable over
    // a long operation, however late it opens.
    ProgressPanel {
        id: progressPanel
        parent: Overlay.overlay
        anchors.centerIn: parent
        z: -1
        onStarted: mainWindow.closeMenus()
    }
    // A menu left open over a long operation would stay drawn open until it ends.
    function closeMenus() {
        for (var i = 0; i < mainMenuBar.count; ++i) {
            var menu = mainMenuBar.menuAt(i)
            if (menu)
                menu.dismiss()
        }
    }

    InformationPanels {
        id: informationPanels
        window: mainWindow
        menuBar: mainMenuBar
    }
    // The panels shown by the start-up, in order, one at a time.
    property var startupPanels: []
    function showStartupPanels() {
        var shown = []
        if (!mainSettings.hideGettingStarted)
            shown.push("gettingStarted")
        if (quenvar.dataCollectionStatus === 1)
            shown.push("usageData")
        if (nbLaunches === 10)
            shown.push("rating")
        informationPanels.showInTurn(shown)
        startupPanels = shown
    }
    function hideGettingStarted() {
        var settings = mainSettings
        settings.hideGettingStarted = true
        mainSettings = settings
    }
    function activateTooltip(name, shortcut, description, link, button) {
        informationPanels.activateTooltip(name, shortcut, description, link, button)
    }
    function deactivateTooltip() {
        informationPanels.deactivateTooltip()
    }

    IconsViewer {
        id: iconsViewer
        fontFamily: mainWindow.iconFontFamily
    }

    ScriptWindow {
        id: scriptWindow
        userActions: actions
        onExecuteJsonRequested: scriptWindow.appendJsonReply(mainWindow.executeJsonCommand(command))
    }

    Loader {
        id: brushesLoader
        active: false
        sourceComponent: ToolWindow {
            objectName: "brushesWindow"
            hostWindow: mainWindow
            prefix: "bw"
            icon: "brushes"
            iconText: "\uf1fc"
            defaultOffset: Qt.point(0, 0)
            shown: mainWindow.visible && !(quenvar.getPlatformId() === 0 && mainWindow.visibility === 3)
            expandedWidth: 136
            expandedHeight: 300
            BrushesPanel {
                anchors.fill: parent
                userActions: actions
                sceneMode: userInputListener.sceneMode
                fontFamily: mainWindow.iconFontFamily
            }
        }
    }
    Loader {
        id: propertiesLoader
        active: false
        sourceComponent: ToolWindow {
            objectName: "propertiesWindow"
            hostWindow: mainWindow
            prefix: "pw"
            icon: "properties"
            iconText: "\uf1de"
            defaultOffset: Qt.point(60, 0)
            shown: mainWindow.visible && !(quenvar.getPlatformId() === 0 && mainWindow.visibility === 3)
            expandedWidth: 420
            expandedHeight: Math.max(200, Screen.height - 300)
            PropertiesPanel { anchors.fill: parent; sceneMode: userInputListener.sceneMode; userActions: actions }
        }
    }
    Loader {
        id: sceneViewerLoader
        active: false
        sourceComponent: ToolWindow {
            objectName: "sceneViewerWindow"
            hostWindow: mainWindow
            prefix: "svw"
            icon: "sceneViewer"
            iconText: "\uf0e8"
            defaultOffset: Qt.point(120, 0)
            shown: mainWindow.visible && !(quenvar.getPlatformId() === 0 && mainWindow.visibility === 3)
            expandedWidth: 600
            expandedHeight: Math.max(200, Screen.height - 300)
            SceneOutliner { anchors.fill: parent }
        }
    }
    Loader {
        id: animLayersLoader
        active: false
        property bool shown: false
        sourceComponent: ToolWindow {
            objectName: "animLayersWindow"
            hostWindow: mainWindow
            prefix: "alw"
            icon: "animLayers"
            iconText: "\uf24d"
            defaultOffset: Qt.point(180, 0)
            shown: mainWindow.visible && animLayersLoader.shown
            expandedWidth: 550
            expandedHeight: 400
            AnimLayersList { anchors.fill: parent; userActions: actions }
        }
    }

    SaveChangesPanel {
        id: saveChangesPanel
        onSaveChosen: mainWindow.saveThen(step)
        onSaveAsChosen: mainWindow.saveAsThen(step)
        onDiscardChosen: mainWindow.continueWith(step, false)
        onCancelChosen: mainWindow.updateToInstall = ""
    }

    // Loaded by path when first needed: the file dialog module is only resolved then.
    Loader {
        id: fileDialogsLoader
        onLoaded: item.finished.connect(mainWindow.dialogFinished)
    }
    // A step waiting for the save-as dialog.
    property string stepAfterSave: ""
    readonly property bool fileDialogShown: fileDialogsLoader.item !== null && fileDialogsLoader.item.showing
    // A file dialog chosen from a menu of the bar may find the keyboard given back to this window as the menu
    // closes: the dialog takes it again, so that what the user types reaches the dialog.
    onFileDialogShownChanged: if (fileDialogShown) quenvar.giveKeyboardToModalWindow()
    Connections {
        target: quenvar
        function onFocusWindowChanged() {
            if (mainWindow.fileDialogShown && quenvar.focusWindow === mainWindow)
                quenvar.giveKeyboardToModalWindow()
        }
    }

    Connections {
        target: globalSignals
        function onSceneNewCreated() { mainWindow.sceneChanged(); userInputListener.sceneMode = mainWindow.readSceneMode() }
        function onSceneFileOpened() { mainWindow.sceneChanged(); userInputListener.sceneMode = mainWindow.readSceneMode() }
        function onSceneFileSaved() { mainWindow.sceneChanged() }
        function onSceneModified() { mainWindow.sceneChanged() }
        function onSceneModifiedChanged() { mainWindow.sceneChanged() }
        function onSceneModeChanged() { userInputListener.sceneMode = mainWindow.readSceneMode() }
        function onSceneBrushChanged() { userInputListener.setIdleBrush(mainWindow.readBrush()) }
        function onWindowGeometryChanged(glx, gly, glwidth, glheight) {
            mainWindow.x = glx
            mainWindow.y = gly
            glViewport.ForceResize(glwidth, glheight)
        }
    }

    onXChanged: updateGeometry()
    onYChanged: updateGeometry()
    onWidthChanged: updateGeometry()
    onHeightChanged: updateGeometry()
    onVisibilityChanged: {
        if (visibility !== 0) {
            previousVisibility = visibility
            Qt.callLater(makeToolWindows)
        }
    }
    onActiveChanged: updateApplicationActive()
    // The tool windows are made once the main window is on show, after the show has run its course: a tool
    // window shown before its main window exists on the display is left without it as its parent, and a window
    // manager then stacks it as a window of its own.
    function makeToolWindows() {
        for (var i = 0; i < toolWindowLoaders.length; ++i)
            toolWindowLoaders[i].active = true
    }
    // Qt's render loops that draw on the GUI thread draw every window with the one context made for the main
    // window, whose pixels have no alpha: a tool window with a see-through background needs pixels with alpha,
    // which that context cannot draw, and would stay black. There the tool windows are opaque, and one made
    // before the loop was known is made again (its place and state are kept in the settings).
    readonly property bool toolWindowsOpaque: glViewport.drawsOnGuiThread
    onToolWindowsOpaqueChanged: {
        if (!toolWindowsOpaque)
            return
        for (var i = 0; i < toolWindowLoaders.length; ++i) {
            if (toolWindowLoaders[i].active) {
                toolWindowLoaders[i].active = false
                toolWindowLoaders[i].active = true
            }
        }
    }

    // The close button and the window manager's close are the user's Quit: the window never closes by itself.
    onClosing: {
        close.accepted = false
        askToQuit()
    }
    // Every way of asking to quit comes here: the Quit action (Ctrl+Q, the File menu), the close button or the
    // window manager's close, the end of the session, an update's "Quit & Install Now". A long operation under way
    // keeps the request for its end, when it comes back here; then a modified scene asks whether to save it first.
    function askToQuit() {
        if (quenvar.quitWaitsForOperation(actions.quitAction.shortcut))
            return
        if (currentScene.isModified())
            showSavePanel("quit")
        else
            quit()
    }
    // An update whose installer starts once the program quits, if the user goes through with the quit.
    property string updateToInstall: ""
    function quitAndInstall(path) {
        updateToInstall = path
        askToQuit()
    }

    Component.onCompleted: start()
    Component.onDestruction: writeMainSettings()

    function start() {
        quenvar.initWacom(x, y, width, height)
        var settings = quenvar.readMWSettings(minimumWidth, minimumHeight)
        mainSettings = settings
        applyGeometry(settings)
        previousVisibility = settings.visibility === 0 ? 4 : settings.visibility
        nbLaunches = settings.nbLaunches
        quenvar.dataCollectionStatus = settings.collectUsageData
        visibility = previousVisibility
        showStartupPanels()
        userInputListener.sceneMode = readSceneMode()
        userInputListener.setIdleBrush(readBrush())
        quenvar.checkForUpdate()
    }

    // The stored place and size; on the first start, when nothing is stored yet, a window that shows the whole
    // layout in the middle of the screen, as the minimum size would be a corner of it under a desktop that does
    // not maximise it.
    function applyGeometry(settings) {
        if (settings.nbLaunches > 1) {
            x = settings.x
            y = settings.y
            width = Math.max(settings.width, minimumWidth)
            height = Math.max(settings.height, minimumHeight)
            return
        }
        width = Math.max(minimumWidth, Math.round(Screen.width * 0.85))
        height = Math.max(minimumHeight, Math.round(Screen.height * 0.85))
        x = Math.max(0, Math.round((Screen.width - width) / 2))
        y = Math.max(0, Math.round((Screen.height - height) / 2))
    }

    function writeMainSettings() {
        var settings = mainSettings
        settings.x = x
        settings.y = y
        settings.width = width
        settings.height = height
        settings.visibility = visibility === 0 ? previousVisibility : visibility
        settings.nbLaunches = nbLaunches
        settings.collectUsageData = quenvar.dataCollectionStatus
        quenvar.writeMWSettings(settings)
    }

    // The star is the scene's modified flag itself, with or without a file: a fresh scene has nothing to save.
    function windowTitle() {
        var revision = sceneRevision
        var path = currentScene.getWorkingFileFullPath()
        return quenvar.getFullProgramName() + " - " + (path === "" ? "Untitled" : path)
            + (currentScene.isModified() ? "*" : "")
    }
    function sceneChanged() {
        sceneRevision += 1
    }

    // An attribute of a default settings node, or the fallback.
    function readSetting(node, name, fallback) {
        if (!node)
            return fallback
        var info = node.getAttributeInfos(name)
        return info && info.value !== undefined ? info.value : fallback
    }
    function readSceneMode() {
        return Number(readSetting(currentScene.getDefaultSceneSettings(), "SceneMode", 0))
    }
    function readBrush() {
        return Number(readSetting(currentScene.getDefaultToolSettings(), "Brush", 5))
    }
    function isInNumberField(item) {
        for (var p = item; p; p = p.parent) {
            if (/SpinBox/.test(String(p)))
                return true
        }
        return false
    }

    function updateGeometry() {
        quenvar.geometryChanged(x, y, width, height)
    }
    function updateApplicationActive() {
        var anyActive = mainWindow.active
        for (var i = 0; i < toolWindowLoaders.length; ++i) {
            var item = toolWindowLoaders[i].item
            if (item && item.active)
                anyActive = true
        }
        quenvar.active = anyActive
    }
    function toggleToolWindowAt(globalX, globalY) {
        for (var i = 0; i < toolWindowLoaders.length; ++i) {
            var item = toolWindowLoaders[i].item
            if (item && item.buttonContains(globalX, globalY)) {
                item.toggle()
                return
            }
        }
    }
    function toggleAnimLayersWindow() {
        animLayersLoader.shown = !animLayersLoader.shown
    }
    function resetWorkspace() {
        for (var i = 0; i < toolWindowLoaders.length; ++i) {
            if (toolWindowLoaders[i].item)
                toolWindowLoaders[i].item.resetToDefault()
        }
    }
    function setWindowSize(w, h) {
        visibility = Window.Windowed
        width = w
        height = h
    }
    function changeJointsSize(step) {
        var size = Number(readSetting(currentScene.getDefaultDisplaySettings(), "JointsSize", 1))
        currentScene.setJointsSize(size + step)
    }

    // Camera navigation: the sketch stroke goes unless it is kept on show, and the scene lines go.
    function clearViewHelpers() {
        if (!actions.visualizeSketchAction.checked)
            currentScene.clearStroke()
        currentScene.clearSceneLines()
    }
    function orbitCamera(dx, dy) {
        clearViewHelpers()
        defaultCamera.orbit(dx, dy)
    }
    function panCamera(dx, dy) {
        clearViewHelpers()
        defaultCamera.pan(dx, dy)
    }
    function zoomCamera(dx, dy) {
        clearViewHelpers()
        defaultCamera.zoom(dx, dy)
    }
    function manipulateSelectedNodes(dx, dy) {
        currentScene.manipulateSelectedNodes(dx, dy)
    }
    // The view's idle brush is the scene's, which may have refused the change (during a playblast or a save).
    function setBrush(brush) {
        currentScene.setBrush(brush)
        userInputListener.setIdleBrush(readBrush())
    }
    function addSceneLine(x, y) {
        currentScene.addSceneLine(x, y)
    }
    function clearSceneLines() {
        currentScene.clearSceneLines()
    }
    function executeJSFileScript(url) {
        var result = quenvar.executeJSFileScript(url)
        scriptWindow.appendResult(result)
        return result
    }
    function executeJsonCommand(command) {
        return quenvar.executeJsonCommand(command)
    }
    function executeScriptWindowText() {
        scriptWindow.executeJS()
    }
    function showTestResults(report) {
        informationPanels.showTestResults(report)
    }

    function createNewScene() {
        quenvar.createNewScene()
        sceneChanged()
    }
    function showSavePanel(step) {
        saveChangesPanel.ask(step)
    }
    // `near`: a path the dialog starts beside, as a panel's field holds it.
    function showDialog(kind, near) {
        if (kind === "exportAnimation") {
            exportPanel.open()
            return
        }
        if (kind === "import") {
            importPanel.open()
            return
        }
        if (informationPanels.show(kind))
            return
        if (kind === "scriptingWindow" || kind === "iconsViewer") {
            var shown = kind === "iconsViewer" ? iconsViewer : scriptWindow
            shown.show()
            shown.raise()
            return
        }
        if (fileDialogsLoader.status !== Loader.Ready)
            fileDialogsLoader.source = "Components/FileDialogs.qml"
        if (fileDialogsLoader.item)
            fileDialogsLoader.item.show(kind, near)
    }
    function dialogFinished(kind, accepted) {
        if (kind === "saveAs" && stepAfterSave !== "") {
            var step = stepAfterSave
            stepAfterSave = ""
            if (accepted && !currentScene.isModified())
                continueWith(step, true)
            else if (accepted)
                saveChangesPanel.tellFailure(step, messagesSince(savesAskedAt))
            else
                updateToInstall = ""
        }
    }
    // The messages shown to the user, counted: what a save said is the last one when the count moved, shown on the
    // question's face in its colours.
    property int messagesShown: 0
    property int savesAskedAt: 0
    function messagesSince(count) {
        return messagesShown !== count ? quenvar.lastMessageOnPanel() : ""
    }
    // The save button of the save-before panels: the save-as dialog for a scene without a file, else the
    // working file; the step follows only a save that went through, else the panel comes back and says why. The
    // panel goes while the file is written, so that the save's progress shows.
    function saveThen(step) {
        if (currentScene.getWorkingFileFullPath() === "") {
            saveAsThen(step)
            return
        }
        savesAskedAt = messagesShown
        saveChangesPanel.close()
        if (currentScene.save(""))
            continueWith(step, true)
        else
            saveChangesPanel.tellFailure(step, messagesSince(savesAskedAt))
    }
    // The save-as dialog and the step after it: for a scene without a file, or one whose file refused the save.
    function saveAsThen(step) {
        savesAskedAt = messagesShown
        saveChangesPanel.close()
        stepAfterSave = step
        showDialog("saveAs")
    }
    // After a save, a sample scene opens in a new scene; without one it opens directly.
    function continueWith(step, saved) {
        switch (step) {
        case "quit": quit(); break
        case "new": createNewScene(); break
        case "open": showDialog("open"); break
        case "qnvro":
        case "viza":
            if (saved)
                createNewScene()
            if (step === "qnvro")
                currentScene.openQnvroScene()
            else
                currentScene.openVizaScene()
            break
        }
    }

    // The tool windows write their settings as they go; the main window writes its own when it is destroyed. The
    // program's shut-down after the event loop takes seconds (the readers, the solver's devices, the view), while
    // the window keeps its last frame: that frame says the program is quitting, not what the last operation said.
    function quit() {
        if (updateToInstall !== "")
            quenvar.installLatestUpdate(updateToInstall)
        for (var i = 0; i < toolWindowLoaders.length; ++i)
            toolWindowLoaders[i].active = false
        progressPanel.showQuitting()
        quitOnNextFrame.framesLeft = 2
        quitOnNextFrame.enabled = true
        // A window that is not on show draws no frame.
        quitWithoutFrame.restart()
    }
    // The second frame after the request: the first may have been synchronised before it.
    Connections {
        id: quitOnNextFrame
        target: mainWindow
        enabled: false
        property int framesLeft: 0
        function onFrameSwapped() {
            framesLeft -= 1
            if (framesLeft <= 0)
                mainWindow.quitNow()
        }
    }
    Timer { id: quitWithoutFrame; interval: 1000; onTriggered: mainWindow.quitNow() }
    function quitNow() {
        quitOnNextFrame.enabled = false
        quitWithoutFrame.stop()
        Qt.quit()
    }

    // Files dropped on the view: one is opened by its kind; several are refused, as the user cannot know in
    // which order they would land.
    function openDroppedFiles(urls) {
        if (urls.length === 1)
            currentScene.loadFile(urls[0])
        else if (urls.length > 1)
            quenvar.reportToUser("Cannot open several files at once", "Please drag and drop one file only", 3)
    }
    function onNewTextReported(text) {
        animationPanel.messageText = text
        importPanel.heardWhileReading(text)
        // An empty text takes the last message off the line (a new scene): it tells nothing.
        if (text !== "")
            messagesShown += 1
    }
    function onLogTextAppended(jsText, jsonText) {
        scriptWindow.appendLogText(jsText, jsonText)
    }

    // A short walk through the view's input with synthetic events; returns what it did.
    function runGUITests() {
        var log = []
        var x = userInputListener.width / 2, y = userInputListener.height / 2
        quenvar.normalLMBClick(null, x, y)
        log.push("click " + x + "," + y)
        quenvar.normalRMBPress(null, x - 20, y - 20)
        quenvar.normalRMBMove(null, x + 20, y + 20)
        quenvar.normalRMBRelease(null, x + 20, y + 20)
        log.push("rectangle selection")
        return log.join("\n")
    }
}
