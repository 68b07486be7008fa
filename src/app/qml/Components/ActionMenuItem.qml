import QtQuick 2.15
import QtQuick.Controls 2.15

// A menu entry that runs a user action and shows its shortcut.
MenuItem {
    property BaseAction userAction
    action: userAction ? userAction.internalAction : null
    text: userAction ? userAction.menuText : ""
}
