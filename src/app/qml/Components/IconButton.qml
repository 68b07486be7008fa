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
    // The main window's tool tip: the tool's name, shortcut and description, shown and hidden after a second.
    onHoveredChanged: {
        if (!userAction)
            return
        if (hovered)
            mainWindow.activateTooltip(userAction.text, userAction.shortcut, userAction.shortDescription,
                                       userAction.docLink, iconButton)
        else
            mainWindow.deactivateTooltip()
    }
}
