import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Asks whether to save the modified scene before the chosen step (quitting, a new scene, opening a file or a
// sample scene). Cancel leaves everything as it was; every button hides the panel.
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
    signal saveChosen(string step)
    signal discardChosen(string step)

    function ask(step) {
        pendingStep = step
        open()
    }

    ColumnLayout {
        spacing: 12
        Label { objectName: "saveChangesTitle"; text: "Unsaved Modifications"; font.bold: true; font.pixelSize: 14 }
        Label { text: "Do you want to save your modifications before?" }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            PlainTextButton {
                objectName: "saveButton"
                text: panel.texts[0]
                onClicked: { panel.close(); panel.saveChosen(panel.pendingStep) }
            }
            PlainTextButton {
                objectName: "discardButton"
                text: panel.texts[1]
                onClicked: { panel.close(); panel.discardChosen(panel.pendingStep) }
            }
            PlainTextButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: panel.close()
            }
        }
    }
}
