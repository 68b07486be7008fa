import QtQuick 2.15
import QtQuick.Controls 2.15

// A circular bar in the centre of the window with the value and text of the core's progress reports. It shows
// itself at the first report of a long operation, whichever way the operation was started (a menu, the command
// line, a drop, a script), and goes when the core says the operation has ended.
Item {
    id: progress
    objectName: "progressPanel"
    visible: false
    width: 140; height: 140
    property real value: 0
    property string text: ""
    // A wait on the model reader may be cancelled: its reader ends at once.
    property bool cancellable: false
    // Every report is a percentage: the first step of an operation, 1, is a ring just begun, not a full one.
    readonly property real fraction: Math.max(0, Math.min(1, value / 100))
    // Emitted as the panel comes up for an operation, before it goes on: what covers the window is put away.
    signal started()
    // Whether an operation that holds the window back is shown, rather than background work alone.
    property bool holding: false

    Connections {
        target: globalSignals
        // Runs while the operation holds the scene mutex: only the panel's own state changes here.
        function onProgressChanged(progressValue, progressText) {
            progress.value = progressValue
            progress.text = progressText
            if (!progress.holding) {
                progress.started()
                progress.holding = true
            }
            progress.visible = true
        }
        // Background work leaves the window alone: a menu the user opened stays open.
        function onBackgroundProgressChanged(progressValue, progressText) {
            if (progress.holding)
                return
            progress.value = progressValue
            progress.text = progressText
            progress.visible = true
        }
        function onProgressFinished() {
            progress.visible = false
            progress.holding = false
            progress.value = 0
            progress.text = ""
            progress.cancellable = false
        }
        function onProgressCancellable(cancellable) {
            progress.cancellable = cancellable
        }
    }
    onValueChanged: arc.requestPaint()
    // What the window shows while the program shuts down: an empty ring saying so.
    function showQuitting() {
        value = 0
        text = "Quitting..."
        cancellable = false
        visible = true
    }

    Rectangle { anchors.fill: parent; radius: width / 2; color: "#c0202020" }
    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 8
            ctx.strokeStyle = "#4080ff"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 8, -Math.PI / 2, -Math.PI / 2 + progress.fraction * 2 * Math.PI)
            ctx.stroke()
        }
    }
    // Pressed while the operation runs: the core lets presses on it through while all others are dropped.
    Button {
        objectName: "progressCancelButton"
        property bool cancelsModelRead: true
        anchors.top: parent.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        visible: progress.cancellable
        text: "Cancel"
        onClicked: currentScene.cancelModelRead()
    }
    Label {
        anchors.centerIn: parent
        width: parent.width - 30
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        textFormat: Text.PlainText
        text: progress.text
    }
}
