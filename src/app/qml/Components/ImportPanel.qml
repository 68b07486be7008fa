import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "FileNames.js" as FileNames

// Import of a character file: the file with its summary, the scale applied to it and whether its lights come in.
Popup {
    id: importPanel
    objectName: "importPanel"
    modal: true
    focus: true
    width: 580
    padding: 12

    property alias fileName: fileField.text
    // What the user types first is the file's name, in place of the one the panel kept from its last import.
    onOpened: {
        fileField.forceActiveFocus()
        fileField.selectAll()
    }
    property var informations: null
    // The suffix of the file the summary describes: an FBX file has a version, the others have a kind.
    property string informedSuffix: ""
    // While the summary's file is read: its progress, and Cancel ends the read as well as the panel.
    property bool reading: false
    property real readProgress: 0
    // What the user was told while the summary was read (the reader's refusal, a file that is no model), shown
    // under a summary that could not be read: the message line beneath the panel is easily missed. In the colours
    // that stand out from the panel's face.
    property string readProblem: ""
    function heardWhileReading(message) {
        if (reading)
            readProblem = message !== "" ? quenvar.lastMessageOnPanel() : ""
    }
    signal browseRequested()

    // The lines of the file summary: the label shown and the key of the core's answer.
    readonly property var informationRows: [
        ["FBX Version", "FBXVersion"], ["File Format", "FileFormat"], ["Creation Date", "CreationDate"],
        ["Unit", "Unit"], ["Coordinate System", "CoordinateSystem"], ["Frame Rate", "FrameRate"],
        ["Nb Nodes", "NbNodes"], ["Nb Joints", "NbJoints"]
    ]
    readonly property var otherKinds: ({ "dae": "COLLADA", "zae": "Zipped COLLADA", "obj": "OBJ" })
    // The values come from the file: each is shown as it is spelt, never as markup.
    readonly property string informationText: {
        if (!informations || Object.keys(informations).length === 0)
            return readProblem === "" ? "No information available" : "No information available<br>" + readProblem
        var lines = ["<b>File Informations</b>"]
        for (var i = 0; i < informationRows.length; ++i) {
            var label = informationRows[i][0]
            var value = informations[informationRows[i][1]]
            if (informationRows[i][1] === "FBXVersion" && informedSuffix !== "fbx") {
                label = "File Type"
                value = otherKinds[informedSuffix] || informedSuffix.toUpperCase()
            }
            lines.push(label + ": " + quenvar.richTextOf(value !== undefined ? String(value) : ""))
        }
        return lines.join("<br>")
    }

    function fileUrl(text) {
        return /^[a-z][a-z0-9+.-]*:/i.test(text) ? text : "file://" + text
    }
    function chooseFile(url) {
        fileField.text = url.toString()
        readInformations()
    }
    function readInformations() {
        summaryTimer.stop()
        var name = fileField.text.trim()
        informedSuffix = FileNames.suffixOf(name)
        readProgress = 0
        readProblem = ""
        reading = name !== ""
        informations = name !== "" ? currentScene.getFBXFileInformations(fileUrl(name)) : null
        reading = false
    }
    Connections {
        target: globalSignals
        enabled: importPanel.reading
        function onProgressChanged(progressValue, progressText) { importPanel.readProgress = progressValue }
    }
    // A typed name is summarised once the typing pauses, when it names a model file; any other name leaves no
    // summary of an earlier file behind.
    function typedNameChanged() {
        summaryTimer.stop()
        readProblem = ""
        if (FileNames.isModelFile(fileField.text.trim()))
            summaryTimer.restart()
        else
            informations = null
    }
    Timer { id: summaryTimer; interval: 400; onTriggered: importPanel.readInformations() }
    function currentScaling() {
        var options = currentScene.getDefaultFbxOptionsSettings()
        var info = options ? options.getAttributeInfos("FbxImportScaling") : null
        return info && info.value !== undefined ? Number(info.value) : 1
    }
    // A scale under the field's least value, or a lone ".", gives way to the scaling in force.
    function applyScale() {
        var text = scaleField.text.trim()
        var value = Number(text)
        if (text === "" || text === "." || !isFinite(value) || value < 0.01 || value > 9999.99)
            scaleField.text = currentScaling().toFixed(2)
        else
            currentScene.setFbxImportScaling(value)
    }
    function importFile() {
        importButton.forceActiveFocus()
        var name = fileField.text.trim()
        if (name === "")
            return
        applyScale()
        close()
        quenvar.pause(20)
        currentScene.loadFile(fileUrl(name))
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Label { text: "Import"; font.bold: true; font.pixelSize: 14 }
        Label { text: "Please choose a file to import:" }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: fileField
                objectName: "importFileField"
                Layout.fillWidth: true
                selectByMouse: true
                onAccepted: importPanel.readInformations()
                onTextEdited: importPanel.typedNameChanged()
            }
            Button { objectName: "importBrowseButton"; text: "Open..."; onClicked: importPanel.browseRequested() }
        }
        ProgressBar {
            objectName: "importReadProgress"
            Layout.fillWidth: true
            visible: importPanel.reading
            from: 0; to: 100
            value: importPanel.readProgress
        }
        Frame {
            Layout.fillWidth: true
            Label {
                objectName: "importInformations"
                width: parent.width
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                text: importPanel.informationText
            }
        }
        RowLayout {
            Label { text: "Scale Factor"; Layout.preferredWidth: 180 }
            TextField {
                id: scaleField
                objectName: "importScaleField"
                text: "1"
                selectByMouse: true
                implicitWidth: 120
                onEditingFinished: importPanel.applyScale()
            }
        }
        RowLayout {
            Label { text: "Lights"; Layout.preferredWidth: 180 }
            ComboBox {
                objectName: "importLightsSwitch"
                model: ["Ignore", "Import"]
                currentIndex: 1
                implicitWidth: 140
                onActivated: currentScene.setFbxImportLights(index)
            }
        }
        RowLayout {
            Label { text: "Cameras (Work in progress)"; Layout.preferredWidth: 180 }
            ComboBox { model: ["Ignore"]; enabled: false; implicitWidth: 140 }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.italic: true
            text: "Models with rig controllers cannot be imported."
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "importCancelButton"
                property bool cancelsModelRead: true
                text: "Cancel"
                onClicked: {
                    currentScene.cancelModelRead()
                    importPanel.close()
                }
            }
            Button { id: importButton; objectName: "importButton"; text: "Import"; onClicked: importPanel.importFile() }
        }
    }
}
