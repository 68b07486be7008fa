import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A panel of rich text with a row of buttons; `chosen(index)` follows a button, after the panel has hidden.
Popup {
    id: panel
    property string title: ""
    property string body: ""
    property var buttons: ["Close"]
    // Shown left of the buttons when set (the getting-started panel's "Don't show this again.").
    property string checkText: ""
    property alias checked: check.checked
    signal chosen(int index)

    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    padding: 16
    width: Overlay.overlay ? Math.min(560, Overlay.overlay.width - 40) : 560

    ColumnLayout {
        width: panel.availableWidth
        spacing: 12
        Label { objectName: "panelTitle"; text: panel.title; font.bold: true; font.pixelSize: 14 }
        Label {
            objectName: "panelBody"
            Layout.fillWidth: true
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            text: panel.body
            onLinkActivated: quenvar.openLink(link)
        }
        RowLayout {
            Layout.fillWidth: true
            CheckBox { id: check; objectName: "panelCheck"; visible: panel.checkText !== ""; text: panel.checkText }
            Item { Layout.fillWidth: true }
            Repeater {
                model: panel.buttons
                PlainTextButton {
                    objectName: "panelButton:" + modelData
                    text: modelData
                    onClicked: { panel.close(); panel.chosen(index) }
                }
            }
        }
    }
}
