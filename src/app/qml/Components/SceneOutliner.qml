import QtQuick 2.15
import QtQuick.Controls 2.15

// The scene-viewer window's content: the scene's tree of joints, effectors, feet, lights and cameras.
Rectangle {
    id: outliner
    objectName: "sceneOutliner"
    color: "#2b2b2b"

    // The tree follows files and node changes by itself; a motion import adds a whole skeleton at once.
    Connections {
        target: globalSignals
        function onSceneAnimationImported() { currentScene.resetSceneViewerModel() }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 4
        contentWidth: Math.max(width, tree.childrenRect.width)
        contentHeight: tree.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        OutlinerBranch {
            id: tree
            width: parent.width
            treeModel: internalSceneViewerModel2
        }
    }
}
