import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The properties tool window's content: the scene's settings accordions.
ScrollView {
    id: propertiesPanel
    property int sceneMode: 0
    clip: true

    function colorSetter(name) {
        return function (c) { currentScene[name](c.r, c.g, c.b, c.a) }
    }
    function refreshAll() {
        ghosts.node = null
        ghosts.node = currentScene.getDefaultGhostsSettings()
    }

    Connections {
        target: globalSignals
        function onSceneNewCreated() { propertiesPanel.refreshAll() }
        function onSceneFileOpened() { propertiesPanel.refreshAll() }
        function onSceneModeChanged() { propertiesPanel.refreshAll() }
        function onGhostsSettingsChanged() { ghosts.refresh() }
    }

    ColumnLayout {
        width: propertiesPanel.availableWidth
        SettingsAccordion {
            id: ghosts
            objectName: "ghostsSettings"
            Layout.fillWidth: true
            title: "Ghosts View Settings"
            visible: propertiesPanel.sceneMode === 0 && quenvar.ghostsViewEnabled()
            node: currentScene.getDefaultGhostsSettings()
            rows: [
                { label: "Visibility", kind: "check", attribute: "Visibility",
                  apply: function (v) { currentScene.setGhostsVisibility(v) } },
                { label: "View Mode", kind: "switch", attribute: "ViewMode", choices: ["On frames", "On keys"],
                  apply: function (v) { currentScene.setGhostsViewMode(v) } },
                { label: "Start frame", kind: "number", attribute: "StartFrame", decimals: 2, from: 0, to: 20,
                  apply: function (v) { currentScene.setGhostsStartFrame(v) } },
                { label: "End frame", kind: "number", attribute: "EndFrame", decimals: 2, from: 0, to: 20,
                  apply: function (v) { currentScene.setGhostsEndFrame(v) } },
                { label: "Snapping", kind: "number", attribute: "Snapping", decimals: 2, from: 0, to: 20,
                  apply: function (v) { currentScene.setGhostsSnapping(v) } },
                { label: "Intensity", kind: "number", attribute: "Intensity", decimals: 2, from: 0, to: 1,
                  apply: function (v) { currentScene.setGhostsIntensity(v) } },
                { label: "Preceding end", kind: "color", attribute: "PrecedingEndColor",
                  apply: propertiesPanel.colorSetter("setGhostsPrecedingEndColor") },
                { label: "Preceding start", kind: "color", attribute: "PrecedingStartColor",
                  apply: propertiesPanel.colorSetter("setGhostsPrecedingStartColor") },
                { label: "Following start", kind: "color", attribute: "FollowingStartColor",
                  apply: propertiesPanel.colorSetter("setGhostsFollowingStartColor") },
                { label: "Following end", kind: "color", attribute: "FollowingEndColor",
                  apply: propertiesPanel.colorSetter("setGhostsFollowingEndColor") }
            ]
        }
    }
}
