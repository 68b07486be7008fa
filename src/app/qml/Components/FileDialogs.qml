import QtQuick 2.15
import QtQuick.Dialogs 1.3

// The file dialogs of the File menu, made when first asked for. `finished(kind, accepted)` follows each.
Item {
    id: dialogs
    signal finished(string kind, bool accepted)

    property string kind: ""

    function show(requested) {
        kind = requested
        var save = kind === "saveAs" || kind === "exportAnimation"
        fileDialog.selectExisting = !save
        fileDialog.title = { "open": "Open", "merge": "Merge", "import": "Import Character",
                             "saveAs": "Save As", "exportAnimation": "Export Animation",
                             "openScript": "Open Script", "importAnimation": "Import Animation" }[kind] || kind
        fileDialog.nameFilters = {
            "open": ["Quenvar scenes (*.qnvr)"], "merge": ["Quenvar scenes (*.qnvr)"],
            "saveAs": ["Quenvar scenes (*.qnvr)"], "import": ["Characters (*.fbx *.dae *.obj)"],
            "exportAnimation": ["FBX files (*.fbx)"], "openScript": ["Scripts (*.js)"],
            "importAnimation": ["Motion files (*.bvh *.htr)"] }[kind] || ["All files (*)"]
        fileDialog.folder = kind === "import" || kind === "importAnimation" ? quenvar.lastImportedFolder
                          : kind === "exportAnimation" ? quenvar.lastExportedFolder : quenvar.lastOpenedSavedFolder
        fileDialog.open()
    }

    FileDialog {
        id: fileDialog
        onAccepted: {
            switch (dialogs.kind) {
            case "open": currentScene.openFile(fileUrl); break
            case "merge": currentScene.mergeFiles([fileUrl.toString()]); break
            case "import": currentScene.importFiles([fileUrl.toString()]); break
            case "saveAs": currentScene.save(fileUrl); break
            case "exportAnimation": currentScene.exportAnimation(fileUrl); break
            case "openScript": quenvar.executeJSFileScript(fileUrl); break
            case "importAnimation": currentScene.importAnimation(fileUrl); break
            }
            dialogs.finished(dialogs.kind, true)
        }
        onRejected: dialogs.finished(dialogs.kind, false)
    }
}
