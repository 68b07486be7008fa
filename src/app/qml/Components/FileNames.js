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
