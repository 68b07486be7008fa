import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "FileNames.js" as FileNames

// Export of the animation to FBX: the file and the four FBX options, each sent as soon as it is switched.
Popup {
    id: exportPanel
    objectName: "exportPanel"
    modal: true
    focus: true
    width: 460
    padding: 12

    property alias fileName: fileField.text
    signal browseRequested()

    // Each switch: its label, its two choices, the FBX options attribute it shows and the setter it calls.
    readonly property var switchRows: [
        { name: "framesRangeSwitch", label: "Frame range to export", choices: ["Playback", "Full Anim."],
          attribute: "FramesRangeMode", setter: "setFbxExportFramesRangeMode" },
        { name: "bakeModeSwitch", label: "Bake Mode", choices: ["None", "Full"],
          attribute: "BakeMode", setter: "setFbxExportBakeMode" },
        { name: "fileFormatSwitch", label: "Export Format", choices: ["ASCII", "Binary"],
          attribute: "FileFormat", setter: "setFbxExportFileFormat" },
        { name: "fbxVersionSwitch", label: "Fbx version", choices: ["2014/2015", "2016/2017"],
          attribute: "FbxFileVersion", setter: "setFbxFileVersion" }
    ]

    function optionValue(attribute) {
        var options = currentScene.getDefaultFbxOptionsSettings()
        var info = options ? options.getAttributeInfos(attribute) : null
        return info && info.value !== undefined ? Number(info.value) : 0
    }
    function refreshSwitches() {
        for (var i = 0; i < switches.count; ++i)
            switches.itemAt(i).currentIndex = optionValue(switchRows[i].attribute)
    }
    // A relative name is taken in the folder last exported to, where the file dialog would start.
    function fileUrl(text) {
        return FileNames.typedFileUrl(text, quenvar.lastExportedFolder)
    }
    function exportAnimation() {
        var name = fileField.text.trim()
        if (name === "") {
            quenvar.reportToUser("Export file name cannot be empty", "Please choose a file name and try again", 3)
            return
        }
        close()
        quenvar.pause(20)
        var url = FileNames.withDefaultSuffix(fileUrl(name), "fbx")
        currentScene.exportAnimation(url)
        quenvar.lastExportedFolder = url
    }
    onAboutToShow: refreshSwitches()
    // What the user types first is the file's name.
    onOpened: fileField.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Label { text: "Export Animation"; font.bold: true; font.pixelSize: 14 }
        Label { text: "Please choose a file to export to:" }
        RowLayout {
            Layout.fillWidth: true
            TextField { id: fileField; objectName: "exportFileField"; Layout.fillWidth: true; selectByMouse: true }
            Button { objectName: "exportBrowseButton"; text: "Open..."; onClicked: exportPanel.browseRequested() }
        }
        Repeater {
            id: switches
            model: exportPanel.switchRows
            RowLayout {
                property alias currentIndex: choice.currentIndex
                Layout.fillWidth: true
                Label { text: modelData.label; Layout.fillWidth: true }
                ComboBox {
                    id: choice
                    objectName: modelData.name
                    model: modelData.choices
                    implicitWidth: 140
                    // The choice shown is the scene's, which may have refused the change.
                    onActivated: {
                        currentScene[modelData.setter](index)
                        exportPanel.refreshSwitches()
                    }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button { objectName: "exportCancelButton"; text: "Cancel"; onClicked: exportPanel.close() }
            Button { objectName: "exportAnimationButton"; text: "Export Animation"; onClicked: exportPanel.exportAnimation() }
        }
    }
}
