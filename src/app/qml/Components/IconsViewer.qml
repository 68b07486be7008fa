import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

// Every glyph of the interface's icon font with its code, for picking the icon of a new button or node kind.
Window {
    id: iconsViewer
    objectName: "iconsViewer"
    title: "Icons Viewer"
    width: 640
    height: 520
    visible: false
    // Kept over the main window, as the scripting window is.
    flags: Qt.Dialog
    color: "#303030"

    property string fontFamily: ""
    // The font's private-use block, where its icons live.
    readonly property int firstCode: 0xf000
    readonly property int lastCode: 0xf37f

    GridView {
        id: glyphs
        objectName: "iconsGrid"
        anchors { fill: parent; margins: 6 }
        clip: true
        cellWidth: 76
        cellHeight: 64
        model: iconsViewer.lastCode - iconsViewer.firstCode + 1
        ScrollBar.vertical: ScrollBar {}
        delegate: Column {
            width: glyphs.cellWidth
            spacing: 2
            readonly property int code: iconsViewer.firstCode + index
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                font.family: iconsViewer.fontFamily
                font.pixelSize: 26
                color: "white"
                text: String.fromCharCode(parent.code)
            }
            TextEdit {
                // Selectable, so that the code can be copied into the QML that uses it.
                anchors.horizontalCenter: parent.horizontalCenter
                readOnly: true
                selectByMouse: true
                font.pixelSize: 11
                color: "#c0c0c0"
                text: "\\u" + parent.code.toString(16)
            }
        }
    }
}
