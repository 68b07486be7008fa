import QtQuick 2.15
import QtQuick.Dialogs 1.3
import "FileNames.js" as FileNames

// The file dialogs, made when first asked for. Each kind names its title, filter, the folder it starts in and
// what an accepted choice does; `finished(kind, accepted)` follows each.
Item {
    id: dialogs
    signal finished(string kind, bool accepted)

    property string kind: ""
    // The dialog on show, or the last one shown.
    property var dialog: null
    // While a dialog shows, the keys typed are its own, whichever window the window manager left the keyboard to.
    readonly property bool showing: dialog !== null && dialog.visible

    readonly property string sceneFilter: "QNVR file (*.qnvr)"
    // folder: "saved", "imported" or "exported" (the remembered folder it starts in and, where `remember`, the
    // one an accepted choice updates).
    readonly property var kinds: ({
        "open": { title: "Please choose a file", filter: sceneFilter, folder: "saved", remember: true },
        "merge": { title: "Please choose a file", filter: sceneFilter, folder: "saved", multiple: true },
        "saveAs": { title: "Please choose a file", filter: sceneFilter, folder: "saved", save: true, remember: true,
                    suffix: "qnvr" },
        "importAnimation": { title: "Please choose an animation file", filter: "Animation files (*.bvh *.htr)",
                             folder: "imported" },
        "openScript": { title: "Please choose a script", filter: "JS file (*.js )", folder: "saved" },
        "importPanelFile": { title: "Please choose a file", filter: "Scene files (*.fbx *.dae *.zae *.obj)",
                             folder: "imported", remember: true },
        "exportPanelFile": { title: "Please choose an FBX file", filter: "FBX file (*.fbx)", folder: "exported",
                             save: true, remember: true, suffix: "fbx" }
    })
    readonly property var folderProperties: ({ "saved": "lastOpenedSavedFolder", "imported": "lastImportedFolder",
                                               "exported": "lastExportedFolder" })

    // The folder a dialog starts in: the folder of the path its panel's field holds; a scene that has a file
    // saves beside it; otherwise the folder remembered for that kind of file, else the scene's own folder, else
    // the user's home folder, never the folder the program was started from.
    function startFolder(spec, near) {
        var typed = FileNames.folderUrlOf(near || "")
        if (typed !== "")
            return typed
        var working = String(currentScene.getWorkingFileFullPath()).replace(/\\/g, "/")
        var workingFolder = working === "" ? "" : "file://" + (working.charAt(0) === "/" ? "" : "/")
            + working.substring(0, working.lastIndexOf("/"))
        if (spec.save && spec.folder === "saved" && workingFolder !== "")
            return workingFolder
        return quenvar[folderProperties[spec.folder]] || workingFolder || dialog.shortcuts.home
    }

    // Each dialog is made afresh: one made once would propose its last choice (an imported FBX file's path) as
    // the name of the next, whatever its kind.
    function show(requested, near) {
        var spec = kinds[requested]
        if (!spec)
            return
        kind = requested
        // A dialog reads settings stores as it is made; one that is no file to read would hold the program.
        if (!quenvar.canShowFileDialog()) {
            finished(kind, false)
            return
        }
        if (dialog)
            dialog.destroy()
        dialog = dialogComponent.createObject(dialogs, {
            title: spec.title,
            nameFilters: [spec.filter],
            selectExisting: !spec.save,
            selectMultiple: spec.multiple === true,
            defaultSuffix: spec.suffix || ""
        })
        var folder = startFolder(spec, near)
        if (folder)
            dialog.folder = folder
        dialog.open()
    }

    // What an accepted choice does; the dialog's own accept and a test's choice both come here.
    function choose(urls) {
        var spec = kinds[kind]
        if (dialog && dialog.visible)
            dialog.close()
        if (!spec || urls.length === 0) {
            finished(kind, false)
            return
        }
        // QML's own dialog keeps a typed name as it is, whatever its default suffix.
        var url = FileNames.withDefaultSuffix(urls[0], spec.suffix || "")
        switch (kind) {
        case "open": currentScene.openFile(url); break
        case "merge": currentScene.mergeFiles(urls); break
        case "saveAs": currentScene.save(url); break
        case "importAnimation": currentScene.importAnimation(urls); break
        case "openScript": mainWindow.executeJSFileScript(url); break
        case "importPanelFile": mainWindow.importFileChosen(url); break
        case "exportPanelFile": mainWindow.exportFileChosen(url); break
        }
        if (spec.remember)
            quenvar[folderProperties[spec.folder]] = url
        finished(kind, true)
    }

    Component {
        id: dialogComponent
        FileDialog {
            id: fileDialog
            objectName: "fileDialog"
            onAccepted: {
                var urls = []
                for (var i = 0; i < fileUrls.length; ++i)
                    urls.push(fileUrls[i].toString())
                if (urls.length === 0 && fileUrl.toString() !== "")
                    urls.push(fileUrl.toString())
                dialogs.choose(urls)
            }
            onRejected: dialogs.finished(dialogs.kind, false)
        }
    }
}
