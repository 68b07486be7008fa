import QtQuick 2.15
import QtQuick.Window 2.15

// A floating tool window: a 40 x 40 icon button when collapsed, the button over its content when expanded. A
// click on the button expands or collapses it; a drag on the button moves the window. Its position and state are
// kept under its settings prefix.
Window {
    id: toolWindow

    property var hostWindow
    property string prefix
    property string icon
    property string iconText: "?"
    property point defaultOffset: Qt.point(0, 0)
    property bool expanded: false
    property int expandedWidth: 260
    property int expandedHeight: 320
    default property alias content: contentArea.data

    readonly property int buttonSize: 40

    flags: (quenvar.getPlatformId() === 0 ? Qt.Tool : Qt.Window) | Qt.FramelessWindowHint
    color: "transparent"
    width: expanded ? expandedWidth : buttonSize
    height: expanded ? expandedHeight : buttonSize

    function defaultPosition() {
        var down = quenvar.getPlatformId() === 1 ? 40 : 0
        return Qt.point(hostWindow.x + defaultOffset.x, hostWindow.y + defaultOffset.y + down)
    }
    function readSettings() {
        var settings
        switch (prefix) {
        case "bw": settings = quenvar.readBWSettings(width, height); break
        case "pw": settings = quenvar.readPWSettings(width, height); break
        case "svw": settings = quenvar.readSVWSettings(width, height); break
        default: settings = quenvar.readALWSettings(width, height); break
        }
        var position = defaultPosition()
        x = settings[prefix + "_x"] === -1 ? position.x : settings[prefix + "_x"]
        y = settings[prefix + "_y"] === -1 ? position.y : settings[prefix + "_y"]
        expanded = settings[prefix + "_expanded"]
    }
    function writeSettings() {
        var settings = {}
        settings[prefix + "_x"] = x
        settings[prefix + "_y"] = y
        settings[prefix + "_expanded"] = expanded
        switch (prefix) {
        case "bw": quenvar.writeBWSettings(settings); break
        case "pw": quenvar.writePWSettings(settings); break
        case "svw": quenvar.writeSVWSettings(settings); break
        default: quenvar.writeALWSettings(settings); break
        }
    }
    function resetToDefault() {
        var position = defaultPosition()
        x = position.x
        y = position.y
        expanded = false
    }
    function toggle() {
        expanded = !expanded
        raise()
    }
    // True when the global point lies on this window's button.
    function buttonContains(globalX, globalY) {
        return visible && globalX >= x && globalX < x + buttonSize && globalY >= y && globalY < y + buttonSize
    }

    onActiveChanged: hostWindow.updateApplicationActive()
    Component.onCompleted: readSettings()
    Component.onDestruction: writeSettings()

    // A click on the transparent background may fall on another tool window's button.
    MouseArea {
        anchors.fill: parent
        onClicked: hostWindow.toggleToolWindowAt(toolWindow.x + mouse.x, toolWindow.y + mouse.y)
    }

    Rectangle {
        id: contentFrame
        visible: toolWindow.expanded
        anchors.fill: parent
        anchors.topMargin: toolWindow.buttonSize
        color: "#2b2b2b"
        border.color: "#505050"
        Item {
            id: contentArea
            anchors.fill: parent
            anchors.margins: 4
        }
    }

    Rectangle {
        id: button
        objectName: toolWindow.prefix + "Button"
        width: toolWindow.buttonSize
        height: toolWindow.buttonSize
        radius: 4
        color: buttonArea.pressed ? "#606060" : "#3c3c3c"
        border.color: "#707070"
        Text {
            anchors.centerIn: parent
            font.family: hostWindow.iconFontFamily
            font.pixelSize: 20
            color: "#e0e0e0"
            text: toolWindow.iconText
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            property point pressGlobal
            property point pressWindow
            property double pressTime
            property bool moved: false
            onPressed: {
                pressGlobal = quenvar.getMousePos()
                pressWindow = Qt.point(toolWindow.x, toolWindow.y)
                pressTime = Date.now()
                moved = false
            }
            onPositionChanged: {
                var now = quenvar.getMousePos()
                var dx = now.x - pressGlobal.x, dy = now.y - pressGlobal.y
                if (!moved && Math.abs(dx) < 6 && Math.abs(dy) < 6)
                    return
                moved = true
                toolWindow.x = pressWindow.x + dx
                toolWindow.y = pressWindow.y + dy
            }
            onReleased: {
                if (!moved && Date.now() - pressTime < 500)
                    toolWindow.toggle()
            }
        }
    }
}
