import QtQuick 2.15
import QtQuick.Controls 2.15

// A button whose label is drawn as plain text: a button's own label takes "&" for a mnemonic mark, which turns
// "Save & Quit" into "Save  Quit".
Button {
    id: button
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.enabled ? button.palette.buttonText : button.palette.mid
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
