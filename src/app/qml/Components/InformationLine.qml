import QtQuick 2.15

// The selection named over the 3D view: "name (type)" of each selected node, in the order of the selection.
Text {
    id: informationLine
    objectName: "informationLine"
    // Node names come from files and peers: shown as they are spelt, never as markup.
    textFormat: Text.PlainText
    height: Math.min(implicitHeight, 60)
    clip: true
    wrapMode: Text.Wrap
    color: "white"
    style: Text.Outline
    styleColor: "black"
    font.pixelSize: 13

    function rebuild() {
        var nodes = currentScene.getSelectedNodes()
        var names = []
        for (var i = 0; i < nodes.length; ++i)
            names.push(nodes[i].getName() + " (" + nodes[i].getType() + ")")
        text = names.join(" | ")
    }

    Component.onCompleted: rebuild()

    Connections {
        target: globalSignals
        function onSceneBrushChanged() { informationLine.rebuild() }
        function onSceneManipulationSpaceChanged() { informationLine.rebuild() }
        function onSceneSelectionChanged() { informationLine.rebuild() }
        function onNodeNameChanged() { informationLine.rebuild() }
        function onSceneUndone() { informationLine.rebuild() }
        function onSceneRedone() { informationLine.rebuild() }
        function onTimelineKeysChanged() { informationLine.rebuild() }
        function onSceneFileOpened() { informationLine.rebuild() }
        // A new scene selects nothing and says so by no selection signal: the closed scene's names would stay.
        function onSceneNewCreated() { informationLine.rebuild() }
        function onJointEffectorsAttached() { informationLine.rebuild() }
        function onJointSmartFootAttached() { informationLine.rebuild() }
        function onSceneSelectedNodesDeleted() { informationLine.rebuild() }
    }
}
