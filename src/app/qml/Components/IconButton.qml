import QtQuick 2.15
import QtQuick.Controls 2.15

// A square button that runs a user action, labelled with a glyph of the icon font.
ToolButton {
    id: iconButton
    property BaseAction userAction
    property string glyph: "?"
    property string fontFamily: ""

    implicitWidth: 40
    implicitHeight: 40
    action: userAction ? userAction.internalAction : null
    font.family: fontFamily
    font.pixelSize: 18
    text: glyph
    ToolTip.visible: hovered && userAction !== null
    ToolTip.delay: 600
    ToolTip.text: userAction ? userAction.menuText : ""
}
