import QtQuick 2.15
import QtQml.Models 2.15

// The rows under one index of the outliner's tree, each with its own branch below it when expanded.
Column {
    id: branch

    property var treeModel
    property var rootIndex
    property int depth: 0
    // Set by a press and hold above: every row of this branch opens, and passes it down.
    property bool expandAll: false

    // The bridge names each row's icon by kind and state ("svRootJointSelected"); the font draws it by glyph.
    function glyphOf(iconName) {
        var glyphs = [["Camera", "\uf030"], ["Light", "\uf0eb"], ["Effector", "\uf05b"], ["Foot", "\uf1b0"],
                      ["EndJoint", "\uf10c"], ["RootJoint", "\uf192"], ["Joint", "\uf111"]]
        for (var i = 0; i < glyphs.length; ++i) {
            if (iconName.indexOf(glyphs[i][0]) >= 0)
                return glyphs[i][1]
        }
        return "\uf1b2"
    }

    Repeater {
        model: DelegateModel {
            id: rows
            model: branch.treeModel
            rootIndex: branch.rootIndex

            delegate: Column {
                id: row
                objectName: "outlinerRow:" + (model.internalNode ? model.internalNode.name : "")

                readonly property var node: model.internalNode
                readonly property int rowIndex: index
                readonly property bool hasChildren: model.hasModelChildren
                property bool expanded: branch.expandAll
                property bool openedSubtree: branch.expandAll

                Rectangle {
                    width: Math.max(branch.width, line.implicitWidth + 8)
                    height: 22
                    color: row.node && row.node.selected ? "#3d6a9e" : "transparent"

                    Row {
                        id: line
                        x: 4 + branch.depth * 16
                        height: parent.height
                        spacing: 4
                        Text {
                            width: 12
                            anchors.verticalCenter: parent.verticalCenter
                            color: "#c0c0c0"
                            text: row.hasChildren ? (row.expanded ? "\u25be" : "\u25b8") : ""
                            MouseArea {
                                anchors.fill: parent
                                onClicked: row.expanded = !row.expanded
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: mainWindow.iconFontFamily
                            color: "#e0e0e0"
                            text: row.node ? branch.glyphOf(row.node.icon) : ""
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            color: "#e0e0e0"
                            textFormat: Text.PlainText
                            text: row.node ? row.node.name : ""
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        anchors.leftMargin: line.x + 16
                        property bool held: false
                        pressAndHoldInterval: 500
                        onPressed: held = false
                        onPressAndHold: {
                            held = true
                            row.expanded = true
                            row.openedSubtree = true
                        }
                        onReleased: {
                            if (held || !row.node)
                                return
                            if (mouse.modifiers & Qt.AltModifier)
                                return
                            if (mouse.modifiers & Qt.ShiftModifier)
                                currentScene.selectByUuid(row.node.uuid, false, true)
                            else
                                currentScene.selectByUuid(row.node.uuid, true, false)
                        }
                    }
                }

                // By path: a component cannot name itself.
                Loader {
                    active: row.expanded && row.hasChildren
                    source: "OutlinerBranch.qml"
                    onLoaded: {
                        item.width = Qt.binding(function() { return branch.width })
                        item.treeModel = branch.treeModel
                        item.rootIndex = rows.modelIndex(row.rowIndex)
                        item.depth = branch.depth + 1
                        item.expandAll = Qt.binding(function() { return row.openedSubtree })
                    }
                }
            }
        }
    }
}
