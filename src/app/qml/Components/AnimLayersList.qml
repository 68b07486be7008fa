import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The animation-layers window's content: a button that makes a layer, then one row per layer by level.
Rectangle {
    id: layersList
    objectName: "animLayersList"
    color: "#2b2b2b"

    property var userActions

    function rebuild() { currentScene.resetAnimLayersModel() }

    Component.onCompleted: rebuild()

    Connections {
        target: globalSignals
        function onAnimLayerCreated() { layersList.rebuild() }
        function onAnimLayerDeleted() { layersList.rebuild() }
        function onSceneNewCreated() { layersList.rebuild() }
        function onSceneFileOpened() { layersList.rebuild() }
        function onSceneFileMerged() { layersList.rebuild() }
        function onSceneFileImported() { layersList.rebuild() }
        function onSceneAnimationImported() { layersList.rebuild() }
        function onSceneUndone() { layersList.rebuild() }
        function onSceneRedone() { layersList.rebuild() }
        function onTimelineKeysChanged() { layersList.rebuild() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 4

        Button {
            objectName: "newAnimLayerButton"
            text: "New anim layer"
            onClicked: layersList.userActions.createNewAnimLayerAction.trigger()
        }

        ListView {
            id: rows
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: internalAnimLayersModel

            delegate: RowLayout {
                id: layerRow
                objectName: "animLayerRow:" + modelData.name
                width: rows.width
                spacing: 4
                readonly property var animLayer: modelData

                // Not checkable: a click asks the scene, and the mark shows the scene's current layer.
                Button {
                    objectName: "currentLayerButton"
                    checked: layerRow.animLayer.selected
                    text: "\u2713"
                    implicitWidth: 28
                    onClicked: currentScene.selectAnimLayer(layerRow.animLayer.uuid)
                }
                Label {
                    text: layerRow.animLayer.level
                    color: "#c0c0c0"
                    Layout.preferredWidth: 24
                }
                TextField {
                    objectName: "layerNameField"
                    text: layerRow.animLayer.name
                    Layout.fillWidth: true
                    onEditingFinished: {
                        if (text !== layerRow.animLayer.name)
                            layerRow.animLayer.name = text
                        // The field shows the name in force, refused or not.
                        text = Qt.binding(function() { return layerRow.animLayer.name })
                    }
                }
                ComboBox {
                    objectName: "layerBlendingBox"
                    model: ["Ignore", "Override", "Additive"]
                    currentIndex: layerRow.animLayer.blendingType
                    onActivated: {
                        layerRow.animLayer.blendingType = index
                        // The box shows the blending in force, refused or not.
                        currentIndex = Qt.binding(function() { return layerRow.animLayer.blendingType })
                    }
                }
                TextField {
                    objectName: "layerWeightField"
                    Layout.preferredWidth: 70
                    text: (layerRow.animLayer.weight * 100).toFixed(2)
                    validator: DoubleValidator { bottom: 0; top: 100; decimals: 2; locale: "C" }
                    onEditingFinished: {
                        var percent = Number(text)
                        // The text shown is the weight rounded: left as shown, it would round the weight.
                        if (isFinite(percent) && text !== (layerRow.animLayer.weight * 100).toFixed(2))
                            layerRow.animLayer.weight = percent / 100
                        // The field always shows the weight in force, refused or not.
                        text = Qt.binding(function() { return (layerRow.animLayer.weight * 100).toFixed(2) })
                    }
                }
                Button {
                    objectName: "deleteLayerButton"
                    text: "\u2715"
                    implicitWidth: 28
                    onClicked: currentScene.deleteNode(layerRow.animLayer.uuid)
                }
            }
        }
    }
}
