import QtQuick 2.15
import QtQuick.Controls 2.15

// One user action: a shortcut of the main window, and an action that menus and buttons bind to. It reports
// `triggered` only while `active`.
Item {
    id: baseAction
    visible: false

    property alias text: internalAction.text
    property alias shortcut: internalShortcut.sequence
    property string tooltip: ""
    property string shortDescription: ""
    property string docLink: ""
    property alias checked: internalAction.checked
    property alias checkable: internalAction.checkable
    property bool active: true
    // False while typed keys belong to a text field, a text pane or another window: the shortcut then stays
    // silent and the key goes where it was typed. The listener that declares the action binds it.
    property bool keysReachScene: true
    readonly property alias internalAction: internalAction
    // The menu text: the action's text followed by its shortcut.
    readonly property string menuText: internalShortcut.nativeText === ""
        ? internalAction.text : internalAction.text + "    [" + internalShortcut.nativeText + "]  "

    signal triggered()

    function trigger() {
        internalAction.trigger()
    }

    Action {
        id: internalAction
        onTriggered: {
            if (baseAction.active)
                baseAction.triggered()
        }
    }

    Shortcut {
        id: internalShortcut
        context: Qt.ApplicationShortcut
        // An inactive action leaves its key to the item that has the focus.
        enabled: baseAction.active && baseAction.keysReachScene && sequence !== ""
        onActivated: internalAction.trigger()
    }
}
