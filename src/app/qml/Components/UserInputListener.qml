import QtQuick 2.15
import Quenvar 1.0

// Mouse and wheel input over the 3D view. A press is classified once and starts a drag state; moves feed the
// state with the change since the last handled move; the release leaves it, and a short, still press of the
// left button is also a click. Positions reach the core in device pixels.
MouseArea {
    id: listener
    objectName: "userInputListener"
    acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton
    hoverEnabled: true
    pressAndHoldInterval: 800

    // The main window: camera navigation, node manipulation and scene lines are its functions.
    property var window
    property real pixelRatio: 1.0
    // 0 camera view, 1 animation-curves view; the brush of the tool settings (0 selection ... 8 curve edit).
    property int sceneMode: 0
    property int brush: 5
    property bool visualizeSketch: false
    // While frozen (a joint dragged during sketching) brush changes do not move the idle state.
    property bool frozen: false

    // Jitter under this distance (device pixels) within this time after a press is not a move. Times are the
    // events' own (InputEventTime), so that a machine busy when the events arrive reads the gesture the user made.
    readonly property int moveThreshold: 6
    readonly property int clickTime: 500
    readonly property int clickDistance: 2

    property point startPos: Qt.point(0, 0)
    property point previousPos: Qt.point(0, 0)
    property point currentPos: Qt.point(0, 0)
    property double pressTime: 0
    // The active drag state, "" when idle.
    property string dragState: ""
    property bool strokeStarted: false
    property int savedBrush: 0
    property var savedJoints: []
    // Curve editing has no cursor of its own: the one shown when it was chosen stays.
    property string curveEditCursor: "selection"

    signal toolCursorChanged(string state)

    function devicePoint(mouse) {
        return Qt.point(mouse.x * pixelRatio, mouse.y * pixelRatio)
    }
    function distance(a, b) {
        return Math.sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y))
    }
    function delta() {
        var d = Qt.point(currentPos.x - previousPos.x, currentPos.y - previousPos.y)
        previousPos = currentPos
        return d
    }

    // The classifications of a press: the modifier first, then the button. With Alt every held button counts,
    // in the order left, middle, right.
    function classifyAll(mouse) {
        if (!(mouse.modifiers & Qt.AltModifier))
            return [classify(mouse.button, mouse.modifiers)]
        var kinds = []
        var buttons = [Qt.LeftButton, Qt.MiddleButton, Qt.RightButton]
        for (var i = 0; i < buttons.length; ++i) {
            if ((mouse.buttons | mouse.button) & buttons[i])
                kinds.push(classify(buttons[i], mouse.modifiers))
        }
        return kinds
    }
    function classify(button, modifiers) {
        var names = { 1: "Left", 4: "Middle", 2: "Right" }
        if (modifiers & Qt.AltModifier)
            return "alt" + names[button]
        if (modifiers & Qt.ShiftModifier)
            return button === Qt.MiddleButton ? "" : "shift" + names[button]
        if (modifiers & Qt.ControlModifier)
            return ""
        return button === Qt.MiddleButton ? "" : names[button].toLowerCase()
    }

    function idleCursor() {
        var cursors = { 0: "selection", 1: "translateIK", 2: "rotateIK", 4: "rotateFK", 5: "sketch", 6: "planarSketch",
                        7: "translateFK" }
        if (sceneMode === 1)
            return "selection"
        return brush === 8 ? curveEditCursor : (cursors[brush] || "selection")
    }

    function enterDrag(state, cursor) {
        dragState = state
        toolCursorChanged(cursor || idleCursor())
    }

    function startNodeDrag() {
        currentScene.updateManipulationMode(currentPos.x, currentPos.y)
        currentScene.startNodesManipulation()
    }

    // Only an idle state takes a press: a drag ends with its release, whatever other button joins it.
    function press(kind) {
        if (dragState !== "")
            return
        var x = currentPos.x, y = currentPos.y
        var curves = sceneMode === 1
        switch (kind) {
        case "altLeft": enterDrag(curves ? "scalePlayback" : "orbit"); break
        case "altMiddle": enterDrag(curves ? "scaleCurves" : "zoom"); break
        case "altRight": enterDrag(curves ? "offsetCurves" : "pan"); break
        case "right":
        case "shiftRight":
            enterDrag("rectangle", "rectangleSelection")
            currentScene.startSelectByRect(kind === "right")
            break
        case "shiftLeft":
            if (curves) {
                currentScene.selectByClick(x, y, false, false, true)
                break
            }
            strokeStarted = false
            enterDrag("stroke", "selection")
            break
        case "left":
            if (curves) {
                currentScene.startManipulateSelectedKeysAndTangents()
                enterDrag("keys")
                break
            }
            pressBrush(x, y)
            break
        }
    }

    function pressBrush(x, y) {
        switch (brush) {
        case 0:
            currentScene.deselectAll()
            strokeStarted = false
            enterDrag("stroke", "selection")
            break
        case 1: case 2: case 4: case 7:
            startNodeDrag()
            enterDrag("brush" + brush)
            break
        case 5: case 6:
            currentScene.startSketch(x, y)
            enterDrag("sketch")
            break
        case 8:
            currentScene.startCurveEdit(x, y)
            enterDrag("curveEdit")
            break
        }
    }

    function drag() {
        var x = currentPos.x, y = currentPos.y
        var d
        switch (dragState) {
        case "orbit": d = delta(); window.orbitCamera(d.x, d.y); break
        case "zoom": d = delta(); window.zoomCamera(-d.x, d.y); break
        case "pan": d = delta(); window.panCamera(d.x, d.y); break
        case "scalePlayback": d = delta(); currentScene.scalePlaybackInACV(-d.x - d.y); break
        case "scaleCurves": d = delta(); currentScene.scaleAnimCurvesView(d.x, d.y); break
        case "offsetCurves": d = delta(); currentScene.offsetAnimCurvesView(d.x, d.y); break
        case "rectangle":
            previousPos = currentPos
            currentScene.selectByRect(startPos.x, startPos.y, x, y, false, true)
            break
        case "stroke":
            previousPos = currentPos
            strokeStarted = true
            currentScene.selectByClick(x, y, false, false, false)
            window.addSceneLine(x, y)
            break
        case "keys": d = delta(); currentScene.manipulateSelectedKeysAndTangents(d.x, d.y); break
        case "brush1": case "brush2": case "jointDrag": d = delta(); window.manipulateSelectedNodes(d.x, d.y); break
        case "brush4": d = delta(); currentScene.rotateSelectedNodes(d.x, d.y); break
        case "brush7": d = delta(); currentScene.translateSelectedNodes(d.x, d.y); break
        case "sketch": previousPos = currentPos; currentScene.addLine(x, y); break
        case "curveEdit": previousPos = currentPos; currentScene.addLineCurveEdit(x, y); break
        }
    }

    function release() {
        var x = currentPos.x, y = currentPos.y
        switch (dragState) {
        case "rectangle":
            currentScene.selectByRect(startPos.x, startPos.y, x, y, false, false)
            currentScene.endSelectByRect()
            break
        case "stroke":
            if (strokeStarted) {
                currentScene.selectByClick(x, y, false, false, false)
                window.clearSceneLines()
            } else {
                currentScene.selectByClick(x, y, false, false, true)
            }
            break
        case "keys": currentScene.endManipulateSelectedKeysAndTangents(); break
        case "brush1": case "brush2": case "brush4": case "brush7": currentScene.endNodesManipulation(); break
        case "sketch": currentScene.endSketch(x, y); break
        case "curveEdit": currentScene.endCurveEdit(x, y); break
        case "jointDrag": endJointDrag(); break
        }
        dragState = ""
        toolCursorChanged(idleCursor())
    }

    // A long press while sketching or curve editing drags the joint under the cursor instead.
    function startJointDrag() {
        var x = currentPos.x, y = currentPos.y
        savedBrush = brush
        savedJoints = currentScene.getSelectedJoints()
        currentScene.selectByClick(x, y, true, false, false)
        frozen = true
        currentScene.setBrush(1)
        currentScene.updateManipulationMode(x, y)
        currentScene.startNodesManipulation()
        enterDrag("jointDrag", "translateIK")
    }

    function endJointDrag() {
        currentScene.endNodesManipulation()
        currentScene.setBrush(savedBrush)
        currentScene.deselectAll()
        for (var i = 0; i < savedJoints.length; ++i)
            currentScene.selectByUuid(savedJoints[i].uuid, false, false)
        frozen = false
    }

    // The idle state follows the brush; leaving a sketch brush clears its stroke unless it is kept on show.
    function setIdleBrush(newBrush) {
        if (frozen || newBrush === 3 || newBrush === brush)
            return
        if ((brush === 5 || brush === 6) && !visualizeSketch)
            currentScene.clearStroke()
        if (newBrush === 8)
            curveEditCursor = idleCursor()
        brush = newBrush
        toolCursorChanged(idleCursor())
    }

    onPressed: {
        if (dragState !== "")
            return
        pressTime = InputEventTime.current()
        currentPos = devicePoint(mouse)
        previousPos = currentPos
        startPos = currentPos
        var kinds = classifyAll(mouse)
        for (var i = 0; i < kinds.length; ++i)
            press(kinds[i])
    }
    onPositionChanged: {
        var position = devicePoint(mouse)
        if (distance(position, currentPos) < moveThreshold && InputEventTime.current() - pressTime < clickTime)
            return
        currentPos = position
        currentScene.updateMousePos(position.x, position.y)
        drag()
    }
    onReleased: {
        var position = devicePoint(mouse)
        var wasClick = InputEventTime.current() - pressTime < clickTime && distance(position, startPos) < clickDistance
            && !(mouse.modifiers & (Qt.ShiftModifier | Qt.AltModifier)) && mouse.button === Qt.LeftButton
        currentPos = position
        release()
        if (wasClick)
            currentScene.selectByClick(position.x, position.y, true, false, true)
        if (parent)
            parent.forceActiveFocus()
    }
    // Qt takes the press back when something takes the pointer from the view before the release (a file dialog
    // or a panel that a key opened in the middle of a drag): the release would then never come here, and the
    // gesture would hold every save back. It ends where the pointer was last seen, as that release would end it.
    onCanceled: release()
    onPressAndHold: {
        var position = devicePoint(mouse)
        if (distance(position, startPos) >= moveThreshold)
            return
        if (mouse.button !== Qt.LeftButton && mouse.button !== Qt.NoButton)
            return
        if (dragState === "sketch" || dragState === "curveEdit") {
            startJointDrag()
        } else if (dragState === "stroke" && !strokeStarted) {
            strokeStarted = true
            currentScene.selectByClick(currentPos.x, currentPos.y, false, true, false)
        }
    }
    onWheel: {
        var d = Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y) ? wheel.angleDelta.x : wheel.angleDelta.y
        if (wheel.modifiers & (Qt.ControlModifier | Qt.ShiftModifier))
            return
        if (sceneMode === 1)
            currentScene.scaleAnimCurvesView(0, d)
        else
            window.zoomCamera(0, d)
    }
    onEntered: {
        window.toolCursorVisible = true
        quenvar.showShapedCursor(true)
        currentScene.updateMousePos(mouseX * pixelRatio, mouseY * pixelRatio)
        currentScene.forceRedraw()
    }
    onExited: {
        window.toolCursorVisible = false
        quenvar.showShapedCursor(false)
        currentScene.updateMousePos(mouseX * pixelRatio, mouseY * pixelRatio)
        currentScene.forceRedraw()
    }
}
