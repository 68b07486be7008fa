import QtQuick 2.15

// The strip across the bottom of the main window: the timeline's place and the line of the last message to
// the user.
Rectangle {
    id: animationPanel
    color: "#303030"

    property alias messageText: message.text

    Rectangle {
        id: timelineArea
        objectName: "timelineArea"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: messageLine.top }
        color: "#383838"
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
