.pragma library

// A file name typed without a suffix takes the one its dialog's filter names, as a platform dialog adds it;
// a name with a suffix of its own is left as typed, for the command to accept or refuse with its reason. Only
// the last part of the path counts: a dot in a folder's name is no suffix.
function withDefaultSuffix(url, suffix) {
    var text = String(url)
    var name = text.substring(text.lastIndexOf("/") + 1)
    if (suffix === "" || name === "" || name.indexOf(".") !== -1)
        return text
    return text + "." + suffix
}

// The file URL of a name typed in a field: a URL as it is; an absolute path, or any other name under the folder
// URL `folder`, with each part escaped so that a "#", "?" or "%" in a name stays part of it.
function typedFileUrl(text, folder) {
    if (/^[a-z][a-z0-9+.-]*:/i.test(text))
        return text
    var path = text
    if (path.charAt(0) !== "/") {
        var base = decodeURIComponent(String(folder).replace(/^file:\/\//, ""))
        path = base.replace(/\/+$/, "") + "/" + path
    }
    return "file://" + path.split("/").map(encodeURIComponent).join("/")
}

// The suffix of a file name or URL in lower case, without its dot; empty without one.
function suffixOf(text) {
    var name = String(text).substring(String(text).lastIndexOf("/") + 1)
    var dot = name.lastIndexOf(".")
    return dot > 0 ? name.substring(dot + 1).toLowerCase() : ""
}

// True for the name of a character file the import panel reads.
function isModelFile(text) {
    return ["fbx", "dae", "zae", "obj"].indexOf(suffixOf(text)) !== -1
}

// The folder URL of a file typed in a field or chosen in a dialog, for a dialog to start in; empty for a name
// without a folder of its own.
function folderUrlOf(text) {
    var url = String(text).trim()
    if (url === "")
        return ""
    if (!/^[a-z][a-z0-9+.-]*:/i.test(url)) {
        if (url.charAt(0) !== "/")
            return ""
        url = typedFileUrl(url, "")
    }
    var slash = url.lastIndexOf("/")
    return slash > "file://".length ? url.substring(0, slash) : ""
}
