import QtQuick 2.15
import QtQuick.Window 2.15
import Quenvar 1.0

// A floating tool window: a 40 x 40 icon button when collapsed, the button over its content when expanded. A
// click on the button expands or collapses it; a drag on the button moves the window. Its position and state are
// kept under its settings prefix.
//
// A tool window of the main window on every platform: a window manager keeps it above the main window, where a
// plain top-level window would drop behind it at the first click in the view. Until the user moves it, it keeps
// its place beside the main window's menus, wherever the window manager puts the main window.
Window {
    id: toolWindow

    property var hostWindow
    property string prefix
    property string icon
    property string iconText: "?"
    property point defaultOffset: Qt.point(0, 0)
    property bool expanded: false
    // Whether the window is on show. It shows only once it is complete, with the main window as its parent:
    // shown earlier, it would go to the window manager as a window of its own, never to be kept above the main
    // window.
    property bool shown: true
    // The window manager keeps a tool window above the main window, and so above the main window's menus: while
    // a menu is open, a tool window over it steps aside, so that every item stays in sight and within reach.
    readonly property bool overOpenMenu: {
        var area = hostWindow && hostWindow.menuBar ? hostWindow.menuBar.openMenuArea : undefined
        if (!area || area.width <= 0)
            return false
        return x < area.x + area.width && area.x < x + width && y < area.y + area.height && area.y < y + height
    }
    // True while the window stands at its default place and follows the main window there.
    property bool followsHost: true
    property int expandedWidth: 260
    property int expandedHeight: 320
    default property alias content: contentArea.data

    readonly property int buttonSize: 40

    flags: Qt.Tool | Qt.FramelessWindowHint
    transientParent: hostWindow
    color: hostWindow && hostWindow.toolWindowsOpaque ? "#2b2b2b" : "transparent"
    width: expanded ? expandedWidth : buttonSize
    height: expanded ? expandedHeight : buttonSize

    // Below the menu bar, so that the menus stay within reach.
    function defaultPosition() {
        var down = quenvar.getPlatformId() === 1 ? 40 : 0
        if (hostWindow.menuBar)
            down = Math.max(down, hostWindow.menuBar.height)
        return Qt.point(hostWindow.x + defaultOffset.x, hostWindow.y + defaultOffset.y + down)
    }
    function followHost() {
        if (!followsHost)
            return
        var position = defaultPosition()
        x = position.x
        y = position.y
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
        followsHost = settings[prefix + "_x"] === -1 || settings[prefix + "_y"] === -1
        x = followsHost ? position.x : settings[prefix + "_x"]
        y = followsHost ? position.y : settings[prefix + "_y"]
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
        followsHost = true
        followHost()
        expanded = false
        raise()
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
    Connections {
        target: hostWindow
        function onXChanged() { toolWindow.followHost() }
        function onYChanged() { toolWindow.followHost() }
    }
    Connections {
        target: hostWindow ? hostWindow.menuBar : null
        function onHeightChanged() { toolWindow.followHost() }
    }
    visible: false
    Component.onCompleted: {
        readSettings()
        visible = Qt.binding(function () { return toolWindow.shown && !toolWindow.overOpenMenu })
    }
    Component.onDestruction: writeSettings()

    // The window takes only what it draws, its button and its content: without a compositor the rest of the
    // window would be drawn black over the main window and over the other tool windows' buttons.
    WindowMask {
        window: toolWindow
        rects: toolWindow.expanded ? [Qt.rect(0, 0, toolWindow.buttonSize, toolWindow.buttonSize),
                                      Qt.rect(0, toolWindow.buttonSize, toolWindow.width,
                                              toolWindow.height - toolWindow.buttonSize)]
                                   : []
    }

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
                pressTime = InputEventTime.current()
                moved = false
            }
            onPositionChanged: {
                var now = quenvar.getMousePos()
                var dx = now.x - pressGlobal.x, dy = now.y - pressGlobal.y
                if (!moved && Math.abs(dx) < 6 && Math.abs(dy) < 6)
                    return
                moved = true
                toolWindow.followsHost = false
                toolWindow.x = pressWindow.x + dx
                toolWindow.y = pressWindow.y + dy
            }
            onReleased: {
                // By the events' own times, as the view's clicks are.
                if (!moved && InputEventTime.current() - pressTime < 500)
                    toolWindow.toggle()
            }
        }
    }
}
