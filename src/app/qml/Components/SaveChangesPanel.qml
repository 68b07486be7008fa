import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Asks whether to save the modified scene before the chosen step (quitting, a new scene, opening a file or a
// sample scene). Cancel leaves everything as it was. The save button leaves the panel to the window, which hides
// it once the save went through or a dialog takes over, and otherwise keeps it with the reason (`tellFailure`):
// a step that needed the save never follows a save that did not happen. A reason asks for another file name (the
// file's path became a folder, its folder went): "Save As..." then lets the user choose one.
Popup {
    id: panel
    objectName: "saveChangesPanel"
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    padding: 16

    // What follows the answer: "quit", "new", "open", "qnvro" or "viza".
    property string pendingStep: ""
    readonly property var buttonTexts: ({ "quit": ["Save & Quit", "Quit"], "new": ["Save & New", "New"],
                                          "open": ["Save & Open", "Open"], "qnvro": ["Save & Continue", "Open"],
                                          "viza": ["Save & Continue", "Open"] })
    readonly property var texts: buttonTexts[pendingStep] || ["Save", "Continue"]
    // Why the last save asked from here did not go through: the program's own message, as rich text.
    property string failure: ""
    signal saveChosen(string step)
    signal saveAsChosen(string step)
    signal discardChosen(string step)
    // The panel went without a save or a discard: Cancel, Esc.
    signal cancelChosen()
    property bool answered: false
    onClosed: if (!answered) cancelChosen()

    function ask(step) {
        pendingStep = step
        failure = ""
        answered = false
        open()
    }
    function tellFailure(step, why) {
        pendingStep = step
        failure = why !== "" ? why : "The scene was not saved."
        answered = false
        open()
    }

    ColumnLayout {
        spacing: 12
        Label { objectName: "saveChangesTitle"; text: "Unsaved Modifications"; font.bold: true; font.pixelSize: 14 }
        Label { text: "Do you want to save your modifications before?" }
        Label {
            objectName: "saveFailure"
            visible: panel.failure !== ""
            Layout.maximumWidth: 520
            wrapMode: Text.Wrap
            textFormat: Text.RichText
            color: quenvar.levelColorOnPanel(3)
            text: panel.failure
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            PlainTextButton {
                objectName: "saveButton"
                text: panel.texts[0]
                onClicked: { panel.answered = true; panel.saveChosen(panel.pendingStep) }
            }
            PlainTextButton {
                objectName: "saveAsButton"
                visible: panel.failure !== ""
                text: "Save As..."
                onClicked: { panel.answered = true; panel.saveAsChosen(panel.pendingStep) }
            }
            PlainTextButton {
                objectName: "discardButton"
                text: panel.texts[1]
                onClicked: { panel.answered = true; panel.close(); panel.discardChosen(panel.pendingStep) }
            }
            PlainTextButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: panel.close()
            }
        }
    }
}
