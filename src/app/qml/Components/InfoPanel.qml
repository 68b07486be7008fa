import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A panel of rich text with a row of buttons; `chosen(index)` follows a button, after the panel has hidden. A
// text taller than the panel may stand rolls under its title, above the buttons, which stay in sight.
Popup {
    id: panel
    property string title: ""
    property string body: ""
    // A body that quotes outside text whole (a report of the scripts' results) is shown as plain text.
    property int bodyFormat: Text.RichText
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
    // Never taller than the window less a margin: the rest of the text is rolled to.
    height: Overlay.overlay ? Math.min(implicitHeight, Overlay.overlay.height - 40) : implicitHeight

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        Label { objectName: "panelTitle"; text: panel.title; font.bold: true; font.pixelSize: 14 }
        Flickable {
            id: bodyView
            objectName: "panelBodyView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: bodyText.height
            contentHeight: bodyText.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                objectName: "panelBodyScrollBar"
                policy: bodyView.contentHeight > bodyView.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            Label {
                id: bodyText
                objectName: "panelBody"
                // Clear of the scroll bar.
                width: bodyView.width - 14
                textFormat: panel.bodyFormat
                wrapMode: Text.Wrap
                text: panel.body
                onLinkActivated: quenvar.openLink(link)
            }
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

    onAboutToShow: bodyView.contentY = 0
}
