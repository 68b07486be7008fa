import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A collapsible section of rows, each a label and a field over one attribute of `node`. A row is
// { label, kind: "number" | "switch" | "check" | "color", attribute, decimals, from, to, choices, apply(value) };
// the fields show what the node holds and hand what the user sets to `apply`, never keeping a value themselves.
ColumnLayout {
    id: accordion
    property string title: ""
    property var node: null
    property var rows: []
    property bool expanded: true
    spacing: 2

    function read(attribute) {
        var info = node ? node.getAttributeInfos(attribute) : null
        return info ? info.value : undefined
    }
    function refresh() {
        for (var i = 0; i < rowRepeater.count; ++i) {
            var item = rowRepeater.itemAt(i)
            if (item)
                item.show(read(rows[i].attribute))
        }
    }
    onNodeChanged: refresh()
    onRowsChanged: refresh()

    Button {
        objectName: "accordion:" + accordion.title
        Layout.fillWidth: true
        text: (accordion.expanded ? "\u25be " : "\u25b8 ") + accordion.title
        onClicked: accordion.expanded = !accordion.expanded
    }
    Repeater {
        id: rowRepeater
        model: accordion.rows
        RowLayout {
            id: row
            objectName: "settingRow:" + modelData.label
            visible: accordion.expanded
            Layout.fillWidth: true
            Layout.leftMargin: 8
            property var spec: accordion.rows[index]

            // Shows a value read from the node in the row's field.
            function show(value) {
                if (value === undefined)
                    return
                switch (spec.kind) {
                case "number": numberField.text = Number(value).toFixed(spec.decimals || 0); break
                case "switch": switchField.currentIndex = Number(value); break
                case "check": checkField.checked = Boolean(value); break
                case "color": colorField.color = Qt.rgba(value[0], value[1], value[2], value.length > 3 ? value[3] : 1); break
                }
            }
            function setNumber(text) {
                var value = Number(text)
                var inRange = text.trim() !== "" && isFinite(value)
                    && (spec.from === undefined || value >= spec.from) && (spec.to === undefined || value <= spec.to)
                if (inRange)
                    spec.apply(value)
                show(accordion.read(spec.attribute))
            }
            function setColor(c) {
                spec.apply(c)
                show(accordion.read(spec.attribute))
            }

            Label { text: spec.label; Layout.preferredWidth: 140; color: "#e0e0e0" }
            TextField {
                id: numberField
                objectName: "numberField"
                visible: spec.kind === "number"
                Layout.fillWidth: true
                selectByMouse: true
                onEditingFinished: if (visible) row.setNumber(text)
            }
            ComboBox {
                id: switchField
                objectName: "switchField"
                visible: spec.kind === "switch"
                Layout.fillWidth: true
                model: spec.choices || []
                onActivated: { spec.apply(index); row.show(accordion.read(spec.attribute)) }
            }
            CheckBox {
                id: checkField
                objectName: "checkField"
                visible: spec.kind === "check"
                onToggled: { spec.apply(checked); row.show(accordion.read(spec.attribute)) }
            }
            Rectangle {
                id: colorField
                objectName: "colorField"
                visible: spec.kind === "color"
                width: 40; height: 20
                border.color: "#808080"
                MouseArea {
                    anchors.fill: parent
                    onClicked: { colorDialog.color = colorField.color; colorDialog.open() }
                }
                // The colour as four components from 0 to 1; the platform colour dialog needs widgets we do
                // not ship.
                Popup {
                    id: colorDialog
                    property color color
                    property string title: spec.title || "Please choose a color"
                    modal: true
                    padding: 8
                    onAboutToShow: {
                        var parts = [color.r, color.g, color.b, color.a]
                        for (var i = 0; i < 4; ++i)
                            componentRepeater.itemAt(i).text = parts[i].toFixed(3)
                    }
                    ColumnLayout {
                        Label { text: colorDialog.title; font.bold: true }
                        Repeater {
                            id: componentRepeater
                            model: ["R", "G", "B", "A"]
                            TextField { placeholderText: modelData; implicitWidth: 90; selectByMouse: true }
                        }
                        Button {
                            text: "OK"
                            onClicked: {
                                var v = []
                                for (var i = 0; i < 4; ++i)
                                    v.push(Math.min(1, Math.max(0, Number(componentRepeater.itemAt(i).text) || 0)))
                                colorDialog.close()
                                row.setColor(Qt.rgba(v[0], v[1], v[2], v[3]))
                            }
                        }
                    }
                }
            }
        }
    }
}
