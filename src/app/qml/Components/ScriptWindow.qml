import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// JavaScript and raw JSON commands side by side; each output receives the logger's text of its own language,
// so a command run from anywhere shows in both forms.
Window {
    id: scriptWindow
    objectName: "scriptWindow"
    title: "Scripting Window"
    width: 600
    height: 800
    visible: false
    // A dialog of the main window: the window manager keeps it over the main window, where a plain window would
    // drop behind it at the first click there and leave the keys typed next to the scene.
    flags: Qt.Dialog
    color: "#303030"

    property var userActions: null
    property alias jsScript: jsScriptText.text
    property alias jsonScript: jsonScriptText.text
    property alias jsOutput: jsOutputText.text
    property alias jsonOutput: jsonOutputText.text

    function appendLogText(jsText, jsonText) {
        if (jsText)
            jsOutputText.text += jsText
        if (jsonText)
            jsonOutputText.text += jsonText
    }
    // A script's result goes to the JavaScript output, where the user looks for it, not only to the log.
    function appendResult(result) {
        jsOutputText.text += "// Script Result: " + result + "\n"
    }
    // A command's reply goes to the JSON output: a query's answer is what the user ran it for.
    function appendJsonReply(reply) {
        if (reply)
            jsonOutputText.text += "// Json Reply: " + reply + "\n"
    }
    function executeJS() {
        var result = quenvar.executeJSScript(jsScriptText.text)
        appendResult(result)
        return result
    }

    signal executeJsonRequested(string command)
    function executeJson() {
        executeJsonRequested(jsonScriptText.text)
    }
    function inJsonColumn(item) {
        for (var p = item; p; p = p.parent) {
            if (p === jsonColumn)
                return true
        }
        return false
    }

    // Each column runs from here too, the one the keys are typed in, while the main window's shortcuts leave the
    // keys typed here alone.
    Shortcut {
        objectName: "executeScriptShortcut"
        sequence: "Ctrl+Return"
        context: Qt.WindowShortcut
        onActivated: scriptWindow.inJsonColumn(scriptWindow.activeFocusItem) ? scriptWindow.executeJson()
                                                                             : scriptWindow.executeJS()
    }

    // The label is drawn as plain text: a button's own label takes "&" for a mnemonic mark.
    component ScriptButton: Button {
        id: scriptButton
        Layout.fillWidth: true
        font.pixelSize: 12
        contentItem: Text {
            text: scriptButton.text
            font: scriptButton.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    component TextPane: ScrollView {
        property alias text: area.text
        property alias readOnly: area.readOnly
        property alias areaName: area.objectName
        Layout.fillWidth: true
        Layout.fillHeight: true
        TextArea {
            id: area
            font.family: "monospace"
            font.pixelSize: 12
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            // Scripts, their results and the log quote files and peers: their text, never markup.
            textFormat: TextEdit.PlainText
            color: "#e0e0e0"
            background: Rectangle { color: area.readOnly ? "#202020" : "#262626" }
        }
    }

    RowLayout {
        anchors { fill: parent; margins: 6 }
        spacing: 6
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            ScriptButton {
                objectName: "openJSFileButton"; text: "Open & Execute JS File"
                onClicked: if (userActions) userActions.openScriptAction.trigger()
            }
            ScriptButton { objectName: "executeJSButton"; text: "Execute JS"; onClicked: scriptWindow.executeJS() }
            ScriptButton { objectName: "clearJSOutputButton"; text: "Clear JS Output"; onClicked: jsOutputText.text = "" }
            TextPane { id: jsScriptText; areaName: "jsScriptText" }
            TextPane { id: jsOutputText; areaName: "jsOutputText"; readOnly: true }
        }
        ColumnLayout {
            id: jsonColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            ScriptButton {
                objectName: "executeJsonButton"; text: "Execute Json"
                onClicked: scriptWindow.executeJson()
            }
            ScriptButton {
                objectName: "clearJsonOutputButton"; text: "Clear Json Output"; onClicked: jsonOutputText.text = ""
            }
            TextPane { id: jsonScriptText; areaName: "jsonScriptText" }
            TextPane { id: jsonOutputText; areaName: "jsonOutputText"; readOnly: true }
        }
    }
}
