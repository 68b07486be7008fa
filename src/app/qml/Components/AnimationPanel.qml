import QtQuick 2.15
import QtQuick.Controls 2.15
import "TimelineMath.js" as TimelineMath

// The strip across the bottom of the main window: the ghost-range slider, the timeline with the current-frame
// pointer and the key marks of the selection, the playback-range slider, the playback buttons and time fields,
// and the line of the last message to the user.
Rectangle {
    id: animationPanel
    color: "#303030"

    property alias messageText: message.text
    property var userActions: null
    property int sceneMode: 0

    // The scene's time values, re-read on the bus's signals.
    property real startFrame: 0
    property real endFrame: 100
    property real currentFrame: 0
    property real playbackStart: 0
    property real playbackEnd: 100
    property real snapping: 1
    property real fps: 25
    property real playbackSpeed: 1
    property bool playing: false
    property real ghostsStart: 0
    property real ghostsEnd: 0
    property real ghostsSnapping: 1
    property var ghostColors: ({ precedingStart: "#4060ff", precedingEnd: "#4060ff",
                                 followingStart: "#ff6040", followingEnd: "#ff6040" })

    readonly property bool inCurvesView: sceneMode === 1
    // A key-mark press lasts until its release: the marks are rebuilt only then, as a rebuild would take the
    // pressed mark away from under the mouse.
    property bool keyMarkPressed: false
    property bool keyMarksStale: false

    function rebuildKeyMarks() {
        if (keyMarkPressed) {
            keyMarksStale = true
            return
        }
        keyMarksStale = false
        currentScene.resetKeyframesModel()
        syncKeyMarks()
    }
    // The marks' rows follow the core's keyframes in place: a row that stays keeps its mark, so a rebuild makes
    // marks only for keys that are new, however many there are.
    property var keyframeObjects: []
    function syncKeyMarks() {
        var keyframes = typeof internalKeyframesModel !== "undefined" && internalKeyframesModel
            ? internalKeyframesModel : []
        var count = keyframes.length
        var objects = []
        for (var i = 0; i < count; ++i)
            objects.push(keyframes[i])
        keyframeObjects = objects
        while (keyMarkRows.count > count)
            keyMarkRows.remove(keyMarkRows.count - 1)
        for (var j = 0; j < count; ++j) {
            var keyframe = objects[j]
            var row = { time: keyframe.time, selected: keyframe.selected, fullBody: keyframe.fullBody }
            if (j < keyMarkRows.count)
                keyMarkRows.set(j, row)
            else
                keyMarkRows.append(row)
        }
    }
    ListModel { id: keyMarkRows }
    function keyMarkReleased() {
        keyMarkPressed = false
        if (keyMarksStale)
            Qt.callLater(rebuildKeyMarks)
    }

    function attribute(node, name, fallback) {
        if (!node)
            return fallback
        var info = node.getAttributeInfos(name)
        return info && info.value !== undefined ? info.value : fallback
    }
    function colorOf(node, name, fallback) {
        var v = attribute(node, name, null)
        return v && v.length >= 3 ? Qt.rgba(v[0], v[1], v[2], 1) : fallback
    }

    function readAll() {
        var time = currentScene.getDefaultTime()
        startFrame = Number(attribute(time, "StartFrame", 0))
        endFrame = Number(attribute(time, "EndFrame", 100))
        if (inCurvesView) {
            var acv = currentScene.getDefaultAnimCurvesViewSettings()
            playbackStart = Number(attribute(acv, "AcvPlaybackStart", startFrame))
            playbackEnd = Number(attribute(acv, "AcvPlaybackEnd", endFrame))
        } else {
            playbackStart = Number(attribute(time, "PlaybackStartFrame", startFrame))
            playbackEnd = Number(attribute(time, "PlaybackEndFrame", endFrame))
        }
        snapping = Number(attribute(time, "Snapping", 1))
        fps = Number(attribute(time, "FPS", 25))
        playbackSpeed = Number(attribute(time, "PlaybackSpeedFactor", 1))
        playing = currentScene.getPlaybackState()
        readGhosts()
        readCurrentFrame()
        showFields()
        timeline.refreshZoom()
    }
    function readGhosts() {
        var ghosts = currentScene.getDefaultGhostsSettings()
        ghostsStart = Number(attribute(ghosts, "StartFrame", 0))
        ghostsEnd = Number(attribute(ghosts, "EndFrame", 0))
        ghostsSnapping = Number(attribute(ghosts, "Snapping", 1))
        ghostColors = {
            precedingStart: colorOf(ghosts, "PrecedingStartColor", "#4060ff"),
            precedingEnd: colorOf(ghosts, "PrecedingEndColor", "#4060ff"),
            followingStart: colorOf(ghosts, "FollowingStartColor", "#ff6040"),
            followingEnd: colorOf(ghosts, "FollowingEndColor", "#ff6040")
        }
    }
    function readCurrentFrame() {
        currentFrame = currentScene.getCurrentFrame()
        timeline.showFrame(currentFrame - startFrame)
        fieldsWriter.write(currentFrameField, currentFrame)
    }
    function showFields() {
        var rows = [[startField, startFrame], [playbackStartField, playbackStart], [playbackEndField, playbackEnd],
                    [endField, endFrame], [snapField, snapping], [fpsField, fps], [speedField, playbackSpeed]]
        for (var i = 0; i < rows.length; ++i)
            fieldsWriter.write(rows[i][0], rows[i][1])
    }
    function setPlaybackRange(start, end) {
        if (inCurvesView) {
            currentScene.setPlaybackStartInACV(start)
            currentScene.setPlaybackEndInACV(end)
        } else {
            currentScene.setPlaybackStartFrame(start)
            currentScene.setPlaybackEndFrame(end)
        }
    }

    // Writing a field from the scene must not read as the user's entry.
    QtObject {
        id: fieldsWriter
        property bool writing: false
        function write(field, value) {
            writing = true
            field.text = TimelineMath.frameText(value)
            writing = false
        }
    }

    Connections {
        target: globalSignals
        function onTimelineStartFrameChanged() { animationPanel.readAll() }
        function onTimelineEndFrameChanged() { animationPanel.readAll() }
        function onTimelineSnappingChanged() {
            animationPanel.readAll()
            if (animationPanel.snapping === 0)
                timeline.positionOn(animationPanel.currentFrame - animationPanel.startFrame)
        }
        function onTimelinePlaybackStartFrameChanged() { animationPanel.readAll() }
        function onTimelinePlaybackEndFrameChanged() { animationPanel.readAll() }
        function onTimelinePlaybackSpeedFactorChanged() { animationPanel.readAll() }
        function onTimelineFPSChanged() { animationPanel.readAll() }
        function onTimelinePlaybackStateChanged() { animationPanel.readAll() }
        function onSceneNewCreated() { animationPanel.readAll(); animationPanel.rebuildKeyMarks() }
        function onSceneFileOpened() { animationPanel.readAll(); animationPanel.rebuildKeyMarks() }
        function onSceneFileMerged() { animationPanel.readAll(); animationPanel.rebuildKeyMarks() }
        function onSceneFileImported() { animationPanel.readAll() }
        function onSceneAnimationImported() { animationPanel.readAll() }
        function onSceneModeChanged() { animationPanel.readAll(); animationPanel.rebuildKeyMarks() }
        function onSceneOffsetAnimCurvesViewChanged() { animationPanel.readAll() }
        function onTimelineCurrentFrameChanged() { animationPanel.readCurrentFrame() }
        // A script or a peer may change the ghosts behind the slider.
        function onGhostsSettingsChanged() { animationPanel.readGhosts() }
        function onTimelineKeysChanged() { animationPanel.rebuildKeyMarks() }
        function onSceneSelectionChanged() { animationPanel.rebuildKeyMarks() }
        function onTimelineKeysRetimingFinished() { animationPanel.rebuildKeyMarks() }
        function onSceneUndone() { animationPanel.rebuildKeyMarks() }
        function onSceneRedone() { animationPanel.rebuildKeyMarks() }
        function onJointEffectorsAttached() { animationPanel.rebuildKeyMarks() }
        function onAnimLayerCurrentChanged() { animationPanel.rebuildKeyMarks() }
        function onAnimLayerCreated() { animationPanel.rebuildKeyMarks() }
    }
    Component.onCompleted: { readAll(); syncKeyMarks() }
    onSceneModeChanged: readAll()

    // Ghost-range slider, laid over the playback range.
    Item {
        id: ghostSlider
        objectName: "ghostSlider"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 16
        readonly property real frameWidth: TimelineMath.ghostFrameWidth(width, playbackStart, playbackEnd)
        readonly property var colors: TimelineMath.ghostColors(currentFrame, ghostsStart, ghostsEnd, ghostColors)
        property bool moved: false

        function sendFrames(movingStart, movingEnd) {
            var s = TimelineMath.ghostFrameAt(precedingDot.x + precedingDot.width / 2, frameWidth, playbackStart)
            var e = TimelineMath.ghostFrameAt(followingDot.x + followingDot.width / 2, frameWidth, playbackStart)
            var range = TimelineMath.ghostRange(s, e, ghostsSnapping, movingStart && !movingEnd)
            if (movingStart)
                currentScene.setGhostsStartFrame(range.start)
            if (movingEnd)
                currentScene.setGhostsEndFrame(range.end)
            moved = true
        }
        function released() {
            precedingDot.x = Qt.binding(function () {
                return TimelineMath.ghostDotX(ghostsStart, ghostSlider.frameWidth, playbackStart, precedingDot.width) })
            followingDot.x = Qt.binding(function () {
                return TimelineMath.ghostDotX(ghostsEnd, ghostSlider.frameWidth, playbackStart, followingDot.width) })
            if (moved)
                currentScene.updateSceneGhosts()
            moved = false
            animationPanel.readAll()
        }

        Rectangle {
            id: ghostHandle
            objectName: "ghostHandle"
            x: precedingDot.x
            width: followingDot.x + followingDot.width - precedingDot.x
            height: 10; y: 3; radius: 5
            color: "#505050"
            MouseArea {
                anchors.fill: parent
                property real lastX: 0
                onPressed: lastX = mouse.x + ghostHandle.x
                onPositionChanged: {
                    var dx = mouse.x + ghostHandle.x - lastX
                    lastX += dx
                    precedingDot.x += dx
                    followingDot.x += dx
                    ghostSlider.sendFrames(true, true)
                }
                onReleased: ghostSlider.released()
            }
        }
        Repeater {
            model: ghostSlider.colors.marksShown ? 2 : 0
            Rectangle {
                x: (currentFrame - playbackStart) * ghostSlider.frameWidth - (index === 0 ? 4 : 0)
                y: 2; width: 4; height: 12
                color: index === 0 ? ghostColors.precedingEnd : ghostColors.followingStart
            }
        }
        Rectangle {
            id: precedingDot
            objectName: "ghostStartDot"
            width: 10; height: 10; radius: 5; y: 3
            x: TimelineMath.ghostDotX(ghostsStart, ghostSlider.frameWidth, playbackStart, width)
            color: ghostSlider.colors.preceding
            MouseArea {
                anchors.fill: parent
                drag.target: parent; drag.axis: Drag.XAxis
                onPositionChanged: if (drag.active) ghostSlider.sendFrames(true, false)
                onReleased: ghostSlider.released()
            }
        }
        Rectangle {
            id: followingDot
            objectName: "ghostEndDot"
            width: 10; height: 10; radius: 5; y: 3
            x: TimelineMath.ghostDotX(ghostsEnd, ghostSlider.frameWidth, playbackStart, width)
            color: ghostSlider.colors.following
            MouseArea {
                anchors.fill: parent
                drag.target: parent; drag.axis: Drag.XAxis
                onPositionChanged: if (drag.active) ghostSlider.sendFrames(false, true)
                onReleased: ghostSlider.released()
            }
        }
    }

    // The timeline: frames from the start frame, scrolled by the program so the playback range fills it.
    Rectangle {
        id: timeline
        objectName: "timeline"
        anchors { left: parent.left; right: parent.right; top: ghostSlider.bottom }
        height: 32
        color: "#383838"
        clip: true

        property real frameWidth: 1
        property real scroll: 0
        readonly property real contentWidth: TimelineMath.contentWidth(frameWidth, startFrame, endFrame)
        // True while the pointer only mirrors the scene's current frame.
        property bool showingScene: false
        property real pointerFrame: 0
        property string rubberMode: "replace"

        function refreshZoom() {
            var zoom = TimelineMath.zoomForPlayback(width, startFrame, endFrame, playbackStart, playbackEnd,
                                                    { frameWidth: frameWidth, scroll: scroll })
            frameWidth = zoom.frameWidth
            scroll = zoom.scroll
        }
        onWidthChanged: {
            playbackSlider.placeHandle()
            playbackSlider.applyViewFractions()
        }

        function snap(frame) {
            return currentScene.snap(frame)
        }
        function showFrame(relative) {
            showingScene = true
            positionOn(relative)
            showingScene = false
        }
        function positionOn(relative) {
            pointerFrame = TimelineMath.positionedFrame(relative, 0, snap)
            var frame = TimelineMath.positionedFrame(relative, startFrame, snap)
            if (!showingScene && frame !== currentScene.getCurrentFrame())
                currentScene.setCurrentFrame(frame)
        }
        function positionAt(x) {
            positionOn(TimelineMath.relativeFrameAt(x, scroll, frameWidth))
        }

        Item {
            id: content
            x: -timeline.scroll
            width: timeline.contentWidth
            height: parent.height

            Repeater {
                model: Math.min(5000, Math.max(0, Math.floor(endFrame - startFrame) + 1))
                Rectangle {
                    readonly property real tick: TimelineMath.tickHeight(index + Math.ceil(startFrame), timeline.frameWidth)
                    x: (index + Math.ceil(startFrame) - startFrame) * timeline.frameWidth
                    width: 1; height: tick; y: timeline.height - tick
                    visible: tick > 0
                    color: "#606060"
                }
            }

            MouseArea {
                id: timelineArea
                objectName: "timelineArea"
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                property real pressX: 0
                onPressed: {
                    pressX = mouse.x
                    timeline.rubberMode = (mouse.modifiers & Qt.ShiftModifier) ? "add" : "replace"
                    if (timeline.rubberMode === "replace")
                        currentScene.deselectAllKeys()
                    rubberBand.band = TimelineMath.rubberBand(pressX, pressX)
                }
                onPositionChanged: {
                    var band = TimelineMath.rubberBand(pressX, mouse.x)
                    rubberBand.band = band
                    if (!band.active)
                        return
                    for (var i = 0; i < keyMarks.count; ++i) {
                        var mark = keyMarks.itemAt(i)
                        if (!mark || !mark.keyframe)
                            continue
                        var inside = TimelineMath.bandHolds(band, mark.x + mark.width / 2)
                        if (inside && !mark.keyframe.selected)
                            mark.keyframe.selectAllKeys(false, false)
                        else if (!inside && mark.keyframe.selected && timeline.rubberMode === "replace")
                            mark.keyframe.deselectAllKeys()
                    }
                }
                onReleased: {
                    rubberBand.band = TimelineMath.rubberBand(0, 0)
                    if (mouse.button === Qt.LeftButton && TimelineMath.isClick(pressX, mouse.x))
                        timeline.positionAt(mouse.x - timeline.scroll)
                }
            }

            Rectangle {
                id: rubberBand
                objectName: "rubberBand"
                property var band: TimelineMath.rubberBand(0, 0)
                x: band.x; width: band.width
                y: 0; height: timeline.height
                visible: band.width > 0
                color: "#406080ff"
                border.color: "#8080c0ff"
            }

            Repeater {
                id: keyMarks
                objectName: "keyMarks"
                model: keyMarkRows
                Item {
                    id: keyMark
                    // The core's keyframe of the row, looked up when it is acted on.
                    readonly property var keyframe: keyframeObjects[index] || null
                    // Read once per rebuild: each read asks the core, and a rebuild follows every selection change.
                    readonly property bool selected: model.selected === true
                    readonly property bool fullBody: model.fullBody !== false
                    readonly property real keyTime: Number(model.time) || 0
                    readonly property bool dragging: keyMouse.pressed && keyMouse.moved
                    // The frame the mark is dragged over, before and after the scene's snap.
                    property real dragFrame: keyTime
                    property real snappedFrame: keyTime
                    property real pressTime: keyTime
                    width: TimelineMath.keyMarkWidth(timeline.frameWidth); height: 16; y: timeline.height - height
                    x: ((dragging ? dragFrame : keyTime) - startFrame) * timeline.frameWidth - width / 2
                    Rectangle {
                        anchors.fill: parent
                        color: keyMark.selected ? "#ffd040" : "#c0c0c0"
                        border.color: "#202020"
                        // A key that is not full-body: the upper half in the second colour.
                        Rectangle {
                            visible: !keyMark.fullBody
                            width: parent.width; height: parent.height / 2
                            color: keyMark.selected ? "#c08020" : "#8080ff"
                            border.color: "#202020"
                        }
                    }
                    // The time over a selected or pressed mark; made only for those, as text is the costly part.
                    Loader {
                        active: keyMouse.pressed || keyMark.selected
                        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.top }
                        sourceComponent: Text {
                            text: TimelineMath.frameText(keyMark.dragging ? keyMark.snappedFrame : keyMark.keyTime)
                            color: "#ffffff"; font.pixelSize: 10
                        }
                    }
                    MouseArea {
                        id: keyMouse
                        anchors.fill: parent
                        property real pressContentX: 0
                        property bool moved: false
                        // Whether a move of this press retimed keys: only then is there an undo step to close.
                        property bool retimed: false
                        // The drag is a gesture of the scene's from its first move to its release.
                        property bool started: false
                        onPressed: {
                            animationPanel.keyMarkPressed = true
                            moved = false
                            retimed = false
                            pressContentX = mapToItem(content, mouse.x, 0).x
                            keyMark.pressTime = keyMark.keyTime
                            keyMark.dragFrame = keyMark.keyTime
                            keyMark.snappedFrame = keyMark.keyTime
                            if (mouse.modifiers & Qt.ShiftModifier)
                                keyframe.selectAllKeys(false, false)
                            else
                                keyframe.selectAllKeys(true, true)
                        }
                        onPositionChanged: {
                            if (!keyframe || !keyframe.selected || !(timeline.frameWidth > 0))
                                return
                            var dx = mapToItem(content, mouse.x, 0).x - pressContentX
                            if (!started) {
                                currentScene.startKeysManipulation()
                                started = true
                            }
                            moved = true
                            keyMark.dragFrame = keyMark.pressTime + dx / timeline.frameWidth
                            keyMark.snappedFrame = timeline.snap(keyMark.dragFrame - startFrame) + startFrame
                            if (currentScene.offsetSelectedKeyframes(keyMark.snappedFrame - keyframe.time))
                                retimed = true
                        }
                        // Every move of the drag waits in one undo step: a drag that came back to where it
                        // started, or that lost the mouse, still closes it, so no move joins the next step. A
                        // press that retimed nothing, a click with a shaking hand, has no step to close.
                        function endDrag() {
                            if (started)
                                currentScene.endKeysManipulation(retimed)
                            moved = false
                            retimed = false
                            started = false
                            animationPanel.keyMarkReleased()
                        }
                        onReleased: endDrag()
                        onCanceled: endDrag()
                    }
                }
            }

            Rectangle {
                id: pointer
                objectName: "currentFramePointer"
                width: Math.max(2, Math.min(timeline.frameWidth, 12))
                height: timeline.height
                x: TimelineMath.pointerX(timeline.pointerFrame, timeline.frameWidth, width, function (f) { return f })
                color: "#60ff0000"
                border.color: "#ff4040"
                MouseArea {
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: 20
                    onPositionChanged: {
                        var centre = pointer.mapToItem(content, mouse.x, 0).x
                        timeline.positionOn((centre + 1) / timeline.frameWidth)
                    }
                }
            }
        }
    }

    // Playback-range slider: a handle between two dots over the whole frame range.
    Item {
        id: playbackSlider
        objectName: "playbackSlider"
        anchors { left: parent.left; right: parent.right; top: timeline.bottom }
        height: 16
        readonly property real length: endFrame - startFrame
        readonly property bool held: startDot.held || endDot.held || handleMouse.pressed
        property real lastTs: -1
        property real lastTe: -1

        function placeHandle() {
            if (held || !(length > 0))
                return
            handle.x = (playbackStart - startFrame) / length * width
            handle.width = Math.max(16, (playbackEnd - playbackStart) / length * width)
        }
        function applyViewFractions() {
            var f = TimelineMath.viewFractions(startDot.x + handle.x, endDot.x + handle.x, width)
            var zoom = TimelineMath.zoomForFractions(timeline.width, f, startFrame, endFrame,
                                                     { frameWidth: timeline.frameWidth, scroll: timeline.scroll })
            timeline.frameWidth = zoom.frameWidth
            timeline.scroll = zoom.scroll
        }
        onWidthChanged: placeHandle()
        Connections {
            target: animationPanel
            function onPlaybackStartChanged() { playbackSlider.placeHandle() }
            function onPlaybackEndChanged() { playbackSlider.placeHandle() }
            function onStartFrameChanged() { playbackSlider.placeHandle() }
            function onEndFrameChanged() { playbackSlider.placeHandle() }
        }

        Timer {
            interval: 10; repeat: true
            running: playbackSlider.held
            onTriggered: {
                var r = TimelineMath.playbackFromHandle(handle.x, handle.width, playbackSlider.width, startFrame, endFrame)
                if (!r || (r.ts === playbackSlider.lastTs && r.te === playbackSlider.lastTe))
                    return
                playbackSlider.lastTs = r.ts
                playbackSlider.lastTe = r.te
                animationPanel.setPlaybackRange(r.start, r.end)
            }
        }

        Rectangle {
            objectName: "currentFrameMark"
            width: 3; height: parent.height
            x: playbackSlider.length > 0 ? (currentFrame - startFrame) / playbackSlider.length * playbackSlider.width : 0
            color: "#ff4040"
        }
        Rectangle {
            id: handle
            objectName: "playbackHandle"
            height: 14; y: 1; radius: 7
            color: "#585858"
            MouseArea {
                id: handleMouse
                anchors.fill: parent
                drag.target: handle; drag.axis: Drag.XAxis
                drag.minimumX: 0; drag.maximumX: playbackSlider.width - handle.width
            }
            Rectangle {
                id: startDot
                property alias held: startMouse.pressed
                width: 10; height: 10; radius: 5; x: 3; y: 2
                color: "#a0a0a0"
                Text { anchors { right: parent.left; rightMargin: 2; verticalCenter: parent.verticalCenter }
                       text: TimelineMath.frameText(playbackStart); color: "#e0e0e0"; font.pixelSize: 9 }
                MouseArea {
                    id: startMouse
                    anchors.fill: parent
                    property real pressX: 0
                    onPressed: pressX = mouse.x
                    onPositionChanged: {
                        var dx = mouse.x - pressX
                        var right = handle.x + handle.width
                        handle.x = Math.max(0, Math.min(right - 16, handle.x + dx))
                        handle.width = right - handle.x
                    }
                }
            }
            Rectangle {
                id: endDot
                property alias held: endMouse.pressed
                width: 10; height: 10; radius: 5; y: 2
                x: handle.width - width - 3
                color: "#a0a0a0"
                Text { anchors { left: parent.right; leftMargin: 2; verticalCenter: parent.verticalCenter }
                       text: TimelineMath.frameText(playbackEnd); color: "#e0e0e0"; font.pixelSize: 9 }
                MouseArea {
                    id: endMouse
                    anchors.fill: parent
                    property real pressX: 0
                    onPressed: pressX = mouse.x
                    onPositionChanged: handle.width = Math.max(16, Math.min(playbackSlider.width - handle.x,
                                                                            handle.width + mouse.x - pressX))
                }
            }
        }
    }

    // Buttons and fields; each field shows its name before its value.
    Row {
        id: controls
        anchors { left: parent.left; top: playbackSlider.bottom; leftMargin: 4 }
        height: 30
        spacing: 4

        // Narrow: the default padding would leave "Key" no room and show it as "...".
        component PanelButton: IconButton {
            implicitWidth: 28; implicitHeight: 28
            leftPadding: 2; rightPadding: 2
            font.pixelSize: 12
        }
        component FrameField: TextField {
            id: frameField
            property string label: ""
            width: 52 + leftPadding; height: 26
            leftPadding: fieldLabel.implicitWidth + 10
            font.pixelSize: 11
            selectByMouse: true
            ToolTip.visible: hovered; ToolTip.text: label; ToolTip.delay: 600
            Text {
                id: fieldLabel
                objectName: "fieldLabel"
                x: 5
                anchors.verticalCenter: parent.verticalCenter
                text: frameField.label
                color: "#808080"
                font.pixelSize: 10
            }
            signal entered(string text)
            onAccepted: {
                if (fieldsWriter.writing)
                    return
                entered(text)
                // A refused value leaves the value in force on show.
                animationPanel.readAll()
            }
        }

        // The transport buttons take the icon font's player glyphs, so that play and the step to the next
        // frame never look alike.
        component TransportButton: PanelButton {
            fontFamily: mainWindow.iconFontFamily
            font.pixelSize: 13
        }
        TransportButton { objectName: "playbackStartButton"; glyph: "\uf049"
                          userAction: userActions ? userActions.goToPlaybackStartFrameAction : null }
        TransportButton { objectName: "previousFrameButton"; glyph: "\uf048"
                          userAction: userActions ? userActions.goToPreviousFrameAction : null }
        TransportButton { objectName: "playPauseButton"; glyph: playing ? "\uf04c" : "\uf04b"
                          userAction: userActions ? userActions.togglePlayPauseAnimationAction : null }
        TransportButton { objectName: "nextFrameButton"; glyph: "\uf051"
                          userAction: userActions ? userActions.goToNextFrameAction : null }
        TransportButton { objectName: "playbackEndButton"; glyph: "\uf050"
                          userAction: userActions ? userActions.goToPlaybackEndFrameAction : null }
        PanelButton { objectName: "previousKeyButton"; glyph: "<K" }
        PanelButton { objectName: "nextKeyButton"; glyph: "K>" }

        FrameField { id: startField; objectName: "startField"; label: "Start"; readOnly: true; text: "0"
                     KeyNavigation.tab: playbackStartField }
        FrameField {
            id: playbackStartField; objectName: "playbackStartField"; label: "Playback start"
            KeyNavigation.tab: currentFrameField
            onEntered: inCurvesView ? currentScene.setPlaybackStartInACV(text) : currentScene.setPlaybackStartFrame(text)
        }
        FrameField {
            id: currentFrameField; objectName: "currentFrameField"; label: "Current frame"
            KeyNavigation.tab: playbackEndField
            onEntered: currentScene.setCurrentFrame(text)
        }
        FrameField {
            id: playbackEndField; objectName: "playbackEndField"; label: "Playback end"
            KeyNavigation.tab: endField
            onEntered: inCurvesView ? currentScene.setPlaybackEndInACV(text) : currentScene.setPlaybackEndFrame(text)
        }
        FrameField { id: endField; objectName: "endField"; label: "End"; KeyNavigation.tab: snapField
                     onEntered: currentScene.setEndFrame(text) }
        FrameField { id: snapField; objectName: "snapField"; label: "Snap"; KeyNavigation.tab: fpsField
                     onEntered: currentScene.setSnapping(text) }
        FrameField { id: fpsField; objectName: "fpsField"; label: "Fps"; KeyNavigation.tab: speedField
                     onEntered: currentScene.setFPS(text) }
        FrameField { id: speedField; objectName: "playbackSpeedField"; label: "Playback speed"
                     KeyNavigation.tab: startField
                     onEntered: currentScene.setPlaybackSpeedFactor(text) }

        PanelButton { objectName: "setKeyButton"; glyph: "Key"
                      userAction: userActions ? userActions.keySelectedAction : null }
        PanelButton { objectName: "deleteKeyButton"; glyph: "Del"
                      userAction: userActions ? userActions.deleteSelectedKeysAction : null }
    }

    Rectangle {
        id: messageLine
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 36
        color: "#262626"
        Text {
            id: message
            objectName: "messageLine"
            anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.RichText
            elide: Text.ElideRight
            color: "#e0e0e0"
            font.pixelSize: 12
        }
    }
}
