import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Asks whether to save the modified scene before the chosen step (quitting, a new scene, opening a file or a
// sample scene). Cancel leaves everything as it was.
Popup {
    id: panel
    objectName: "saveChangesPanel"
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    padding: 16

    // What follows the answer: "quit", "new", "open", "qnvro" or "viza".
    property string pendingStep: ""
    signal saveChosen(string step)
    signal discardChosen(string step)

    function ask(step) {
        pendingStep = step
        open()
    }

    ColumnLayout {
        spacing: 12
        Label {
            text: "The scene has unsaved changes. Save them first?"
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "saveButton"
                text: "Save"
                onClicked: { panel.close(); panel.saveChosen(panel.pendingStep) }
            }
            Button {
                objectName: "discardButton"
                text: "Don't Save"
                onClicked: { panel.close(); panel.discardChosen(panel.pendingStep) }
            }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: panel.close()
            }
        }
    }
}
