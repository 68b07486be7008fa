import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A collapsible section of rows, each a label and a field over one attribute of `node`. A row is
// { label, kind, attribute, value(node), decimals, from, to, scale, choices, values, named(value), title, copy,
//   enabled(), apply(value) }
// with kind "number", "switch", "check", "color", "text", "vector" (X, Y, Z; apply gets the three values and the
// edited index), "shown" (read only), "buttons" (choices, apply(index)) or "heading" (the label alone, over the rows
// marked `indent`). `value` reads what `attribute` cannot
// name; `scale` multiplies what a number field shows. A switch's `values` are the attribute's values its choices
// stand for (their indices without it), and `named` names a value the node holds that no choice offers. The fields
// show what the node holds and hand what the user sets to `apply`, never keeping a value themselves. A field left
// as it was shown applies nothing: its text is the value rounded to the row's decimals, which written back would
// move the node (a joint the IK poses turns).
ColumnLayout {
    id: accordion
    property string title: ""
    property var node: null
    property var rows: []
    property bool expanded: true
    // The node type whose copy-and-paste attributes the labels marked `copy` toggle, and the attributes marked.
    property string copyType: ""
    property var copied: []
    // The label column: as wide as the accordion's longest label, so that no label is cut and the fields line up.
    property real labelWidth: 140
    spacing: 2

    function read(spec) {
        if (!node)
            return undefined
        if (spec.value)
            return spec.value(node)
        if (!spec.attribute)
            return undefined
        var info = node.getAttributeInfos(spec.attribute)
        return info ? info.value : undefined
    }
    function refresh() {
        if (!visible)
            return
        for (var i = 0; i < rowRepeater.count; ++i) {
            var item = rowRepeater.itemAt(i)
            if (item)
                item.show(read(rows[i]))
        }
    }
    function copyAttribute(spec) {
        return spec.copy === true ? spec.attribute : spec.copy
    }
    onNodeChanged: refresh()
    onRowsChanged: refresh()
    onVisibleChanged: refresh()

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
            Layout.leftMargin: spec.indent ? 20 : 8
            property var spec: accordion.rows[index]
            readonly property string copyName: spec.copy ? accordion.copyAttribute(spec) : ""
            readonly property bool copied: copyName !== "" && Array.isArray(accordion.copied)
                                           && accordion.copied.indexOf(copyName) >= 0
            // The texts show() last wrote into the number, text and X, Y, Z fields.
            property string shownText: ""
            property var shownVector: ["", "", ""]

            // Shows a value read from the node in the row's field.
            function show(value) {
                enabled = spec.enabled ? spec.enabled() : true
                if (value === undefined)
                    return
                switch (spec.kind) {
                case "number":
                    shownText = (Number(value) * (spec.scale || 1)).toFixed(spec.decimals || 0)
                    numberField.text = shownText
                    break
                case "switch":
                    switchField.currentIndex = spec.values ? spec.values.indexOf(Number(value)) : Number(value)
                    switchField.heldName = spec.named ? spec.named(Number(value)) : ""
                    break
                case "check": checkField.checked = value === true || value === "true" || Number(value) === 1; break
                case "color":
                    colorField.color = Qt.rgba(value[0], value[1], value[2], value.length > 3 ? value[3] : 1)
                    break
                case "text":
                    shownText = String(value)
                    textField.text = shownText
                    break
                case "shown": shownField.text = String(value); break
                case "vector":
                    var texts = []
                    for (var i = 0; i < 3; ++i) {
                        texts.push(Number(value[i]).toFixed(spec.decimals || 0))
                        vectorRepeater.itemAt(i).text = texts[i]
                    }
                    shownVector = texts
                    break
                }
            }
            function inRange(text, value) {
                return text.trim() !== "" && isFinite(value) && (spec.from === undefined || value >= spec.from)
                    && (spec.to === undefined || value <= spec.to)
            }
            // What the user typed goes to the core; the field then shows what the core holds.
            function setNumber(text) {
                if (text === shownText)
                    return
                var value = Number(text)
                if (inRange(text, value))
                    spec.apply(value / (spec.scale || 1))
                show(accordion.read(spec))
            }
            function setVector(index, text) {
                if (text === shownVector[index])
                    return
                var value = Number(text)
                var current = accordion.read(spec)
                if (inRange(text, value) && current) {
                    var v = [Number(current[0]), Number(current[1]), Number(current[2])]
                    v[index] = value
                    spec.apply(v, index)
                }
                show(accordion.read(spec))
            }
            function setText(text) {
                if (text === shownText)
                    return
                if (text.trim() !== "")
                    spec.apply(text)
                show(accordion.read(spec))
            }
            function setColor(c) {
                spec.apply(c)
                show(accordion.read(spec))
            }

            Label {
                objectName: "rowLabel"
                text: spec.label + (row.copied ? " \u2398" : "")
                Layout.preferredWidth: accordion.labelWidth
                Layout.minimumWidth: implicitWidth
                onImplicitWidthChanged: accordion.labelWidth = Math.max(accordion.labelWidth, implicitWidth)
                Component.onCompleted: accordion.labelWidth = Math.max(accordion.labelWidth, implicitWidth)
                color: row.copied ? "#ffd040" : "#e0e0e0"
                font.underline: row.copyName !== ""
                font.bold: spec.kind === "heading"
                MouseArea {
                    anchors.fill: parent
                    enabled: row.copyName !== ""
                    onClicked: currentScene.setCopyPastable(accordion.copyType, row.copyName, !row.copied)
                }
            }
            TextField {
                id: numberField
                implicitWidth: 120
                objectName: "numberField"
                visible: spec.kind === "number"
                Layout.fillWidth: true
                selectByMouse: true
                onEditingFinished: if (visible) row.setNumber(text)
            }
            TextField {
                id: textField
                implicitWidth: 120
                objectName: "textField"
                visible: spec.kind === "text"
                Layout.fillWidth: true
                selectByMouse: true
                onEditingFinished: if (visible) row.setText(text)
            }
            Label {
                id: shownField
                objectName: "shownField"
                textFormat: Text.PlainText
                visible: spec.kind === "shown"
                Layout.fillWidth: true
                color: "#c0c0c0"
            }
            Repeater {
                id: vectorRepeater
                model: spec.kind === "vector" ? ["X", "Y", "Z"] : []
                TextField {
                    objectName: "vectorField" + modelData
                    Layout.preferredWidth: 60
                    Layout.minimumWidth: 40
                    Layout.fillWidth: true
                    selectByMouse: true
                    placeholderText: modelData
                    onEditingFinished: row.setVector(index, text)
                }
            }
            // Buttons wrap onto more lines rather than widen the panel past its window.
            Flow {
                visible: spec.kind === "buttons"
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: spec.kind === "buttons" ? spec.choices : []
                    Button {
                        objectName: "rowButton:" + modelData
                        text: modelData
                        onClicked: spec.apply(index)
                    }
                }
            }
            ComboBox {
                id: switchField
                objectName: "switchField"
                // What the node holds when none of the choices is it.
                property string heldName: ""
                visible: spec.kind === "switch"
                Layout.fillWidth: true
                model: spec.choices || []
                displayText: currentIndex >= 0 ? currentText : heldName
                onActivated: { spec.apply(spec.values ? spec.values[index] : index); row.show(accordion.read(spec)) }
            }
            CheckBox {
                id: checkField
                objectName: "checkField"
                visible: spec.kind === "check"
                onToggled: { spec.apply(checked); row.show(accordion.read(spec)) }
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
