import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQml 2.15

// A menu entry that runs a user action and shows its shortcut.
MenuItem {
    id: menuItem
    property BaseAction userAction
    action: userAction ? userAction.internalAction : null
    text: userAction ? userAction.menuText : ""

    // The rows of a compact menu stand closer, so that a long menu fits a laptop's screen.
    Binding {
        target: menuItem
        property: "implicitHeight"
        value: 32
        when: menuItem.menu !== null && menuItem.menu.compact === true
        restoreMode: Binding.RestoreBindingOrValue
    }
}
