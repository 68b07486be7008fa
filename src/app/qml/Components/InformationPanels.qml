import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

// The informational panels: update available, usage-data consent, rating, getting started, shortcuts, about and
// test results, plus the tool tip of the tool buttons.
Item {
    id: panels
    property var window
    property var menuBar
    readonly property string releaseNotesAddress: window ? window.supportAddress + "release-notes" : ""

    // True while one of the panels is open: Esc is then the panel's.
    readonly property bool anyOpen: updatePanel.visible || usageDataPanel.visible || ratingPanel.visible
        || gettingStartedPanel.visible || shortcutsPanel.visible || aboutPanel.visible || testResultsPanel.visible

    property string updatePath: ""
    function versionText() {
        var v = quenvar.getVersionInformation()
        return [v[1], v[2], v[3]].join(".")
    }
    function showUpdate(version, path, fileSize) {
        updatePath = path
        updatePanel.body = "<b>Current version: </b>" + versionText() + "<br>" + "<b>Latest version: </b>" + version
            + " (file size: " + Number(fileSize).toFixed(2) + " MB)" + "<br><br>"
            + "<b>Please save your work before installing this update</b>"
        updatePanel.open()
    }
    // The mouse over the 3D view in the camera view, as its input area takes each press: the gesture and what
    // it does. The middle button does nothing without Alt.
    readonly property var mouseHelp: [
        ["LMB", "click: select the joint under the pointer; drag: use the active tool (select, sketch, move, rotate)"],
        ["Shift+LMB drag", "add the joints the stroke passes over to the selection"],
        ["RMB drag", "select the joints in a rectangle"],
        ["Shift+RMB drag", "add the joints in a rectangle to the selection"],
        ["Alt+LMB drag", "orbit the view"],
        ["Alt+MMB drag", "zoom the view"],
        ["Alt+RMB drag", "pan the view"],
        ["Wheel", "zoom the view"],
        ["Hold LMB", "with Select: select the joint with its children; while sketching: drag the joint under the "
            + "pointer"]
    ]
    // The help text of the shortcuts panel, built from the menus as they stand.
    function shortcutsText() {
        var lines = []
        for (var g = 0; g < mouseHelp.length; ++g)
            lines.push("<b>" + mouseHelp[g][0] + "</b>: " + mouseHelp[g][1])
        var menuCount = menuBar ? menuBar.count : 0
        for (var m = 0; m < menuCount; ++m) {
            var menu = menuBar.menuAt(m)
            if (!menu)
                continue
            var entries = []
            for (var i = 0; i < menu.count; ++i) {
                var item = menu.itemAt(i)
                var action = item ? item.userAction : null
                if (!action || !action.shortcut || String(action.shortcut) === "")
                    continue
                var line = "<b>" + action.shortcut + ": </b>" + (action.tooltip !== "" ? action.tooltip : action.text)
                if (action.docLink !== "")
                    line += " <a href=\"" + action.docLink + "\">See help</a>"
                entries.push(line)
            }
            if (entries.length > 0)
                lines.push("<br><b><u>" + menu.title + "</u></b><br>" + entries.join("<br>"))
        }
        return lines.join("<br>")
    }
    function show(kind) {
        switch (kind) {
        case "shortcuts": shortcutsPanel.body = shortcutsText(); shortcutsPanel.open(); return true
        case "gettingStarted": gettingStartedPanel.open(); return true
        case "rating": ratingPanel.open(); return true
        case "usageData": usageDataPanel.open(); return true
        case "about": aboutPanel.open(); return true
        }
        return false
    }
    function showTestResults(report) {
        testResultsPanel.body = report
        testResultsPanel.open()
    }
    // Panels shown one after the other, each when the one before it has closed: stacked, the last would hide
    // the first behind it.
    property var queue: []
    function showInTurn(kinds) {
        queue = kinds.slice(1)
        if (kinds.length > 0)
            show(kinds[0])
    }
    function showNextInTurn() {
        if (queue.length === 0)
            return
        var next = queue[0]
        queue = queue.slice(1)
        show(next)
    }
    function closeAll() {
        queue = []
        var all = [updatePanel, usageDataPanel, ratingPanel, gettingStartedPanel, shortcutsPanel, aboutPanel,
                   testResultsPanel]
        for (var i = 0; i < all.length; ++i)
            all[i].close()
    }
    // The tool tip: the tool's name in upper case with its shortcut, then its description, after a second,
    // beside the button it names when there is one.
    function activateTooltip(name, shortcut, description, link, button) {
        tooltip.text = "<b>" + name.toUpperCase() + "</b>" + (shortcut !== "" ? " (" + shortcut + ")" : "")
            + (description !== "" ? "<br>" + description : "")
            + (link !== "" ? "<br><a href=\"" + link + "\">See help</a>" : "")
        placeTooltip(button)
        hideTimer.stop()
        showTimer.restart()
    }
    // The tip is drawn in the main window. A button of a tool window gets it to the right of that window, which
    // stands above the main window and would cover it; a button of the main window gets it below, or above when
    // the button is in the window's lower half (the timeline's), kept inside the window.
    function placeTooltip(button) {
        var area = panels.parent
        if (!button || !area) {
            tooltip.x = tooltip.defaultX
            tooltip.y = tooltip.defaultY
            return
        }
        var corner = button.mapToGlobal(0, 0)
        var here = panels.mapFromGlobal(corner.x, corner.y)
        var own = button.Window.window
        var x = here.x
        var y = here.y + button.height + 4
        if (own && own !== panels.Window.window) {
            x = panels.mapFromGlobal(own.x + own.width, corner.y).x + 4
            y = here.y
        } else if (here.y + button.height / 2 > area.height / 2) {
            y = here.y - tooltip.height - 4
        }
        tooltip.x = Math.max(0, Math.min(x, area.width - tooltip.width))
        tooltip.y = Math.max(0, Math.min(y, area.height - tooltip.height))
    }
    function deactivateTooltip() {
        showTimer.stop()
        hideTimer.restart()
    }

    Connections {
        target: globalSignals
        function onNewUpdateAvailable(version, path, fileSize) { panels.showUpdate(version, path, fileSize) }
    }

    InfoPanel {
        id: updatePanel
        objectName: "updatePanel"
        title: "New Version Available"
        buttons: ["Close", "What's New?", "Quit & Install Now"]
        onChosen: {
            if (index === 1) {
                quenvar.openLink(panels.releaseNotesAddress)
            } else if (index === 2) {
                panels.window.quitAndInstall(panels.updatePath)
            }
        }
    }
    InfoPanel {
        id: usageDataPanel
        onClosed: panels.showNextInTurn()
        objectName: "usageDataPanel"
        title: "Help Improve Quenvar"
        body: "Quenvar can send anonymous usage data (the features used, never your scenes) to help us improve it."
            + "<br>You can change your answer at any time from the Help menu."
        buttons: ["No thanks", "Ask me later", "Yes"]
        onChosen: quenvar.dataCollectionStatus = index
    }
    InfoPanel {
        id: ratingPanel
        onClosed: panels.showNextInTurn()
        objectName: "ratingPanel"
        title: "Feedback"
        body: "How do you like Quenvar so far?"
        readonly property var ratings: ["Very good", "Good", "Bad", "Very bad"]
        buttons: ratings
        onChosen: quenvar.saveUserRating(ratings[index])
    }
    InfoPanel {
        id: gettingStartedPanel
        onClosed: panels.showNextInTurn()
        objectName: "gettingStartedPanel"
        title: "Getting Started"
        body: "Welcome to Quenvar.<br><br>Open a sample character from the File menu, pick a tool in the brushes "
            + "window and sketch a line over a limb to pose it.<br><br>"
            + "<a href=\"" + (panels.window ? panels.window.supportAddress : "") + "guides\">Guides</a> | "
            + "<a href=\"" + (panels.window ? panels.window.supportAddress : "") + "videos\">Videos</a>"
        checkText: "Don't show this again."
        buttons: ["Close"]
        onChosen: {
            if (checked)
                panels.window.hideGettingStarted()
        }
    }
    // Nothing to answer here: a press beside it closes it too.
    InfoPanel {
        id: shortcutsPanel
        objectName: "shortcutsPanel"
        title: "Shortcuts"
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    }
    InfoPanel {
        id: aboutPanel
        objectName: "aboutPanel"
        title: "About"
        body: quenvar.getFullProgramName() + "<br>Version " + panels.versionText() + "<br>From revision: "
            + quenvar.getVersionInformation()[4] + " (built on " + quenvar.getBuildDate() + ")"
    }
    InfoPanel {
        id: testResultsPanel
        objectName: "testResultsPanel"
        title: "Test results"
        bodyFormat: Text.PlainText
    }

    Timer { id: showTimer; interval: 1000; onTriggered: tooltip.visible = true }
    Timer { id: hideTimer; interval: 1000; onTriggered: tooltip.visible = false }
    Rectangle {
        id: tooltip
        objectName: "toolTooltip"
        property alias text: tooltipText.text
        visible: false
        z: 200
        readonly property int defaultX: 60
        readonly property int defaultY: 40
        x: defaultX; y: defaultY
        width: tooltipText.implicitWidth + 16
        height: tooltipText.implicitHeight + 12
        color: "#e0202020"
        border.color: "#808080"
        Label {
            id: tooltipText
            x: 8; y: 6
            color: "white"
            textFormat: Text.RichText
            onLinkActivated: quenvar.openLink(link)
        }
    }
}
