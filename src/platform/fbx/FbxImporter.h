#pragma once

#include "platform/fbx/FbxScene.h"

#include <functional>
#include <string>

namespace velk::platform::fbx {

// Reads an FBX, COLLADA or OBJ file into an FbxScene through Assimp, triangulated and split per material, with
// pivots folded into each node's transform. FBX files are also read by our own object-list reader for what
// Assimp does not keep (node attribute types, light and material properties, texture channels, axes). That
// reader's checks of an FBX file, and the node measure of a COLLADA file (the measure of a zipped COLLADA file's
// archive, ColladaArchive.h, with it), come before Assimp reads it, and only files named as FBX, COLLADA (.dae, or
// zipped, .zae) or OBJ (.obj) reach it. Nothing is thrown: Assimp's own exceptions stop at this layer.
class FbxImporter {
public:
    // Why a file was not read: it is no model Assimp can read (missing, empty, cut short, garbled, holding no
    // scene, of another kind, or one that would crash its reader), it would make the reader take in more than
    // its address space allows (the arrays it states, the files it names), or it names a file (an OBJ's material
    // library) that the user may read but this process may not, outside the files its reader process was given:
    // OutsideView, with that file's path, as Assimp names it, for the error; or it is a model that holds what Assimp
    // does not read (Unsupported: a zipped document compressed in a way its zip reader cannot inflate).
    enum class Failure { None, NotReadable, TooLarge, OutsideView, Unsupported };
    // How far Assimp's read has come, from 0 to 1, each time it moves on by a hundredth or more.
    using ReadProgress = std::function<void(double share)>;

    // False with a reason in `error`, and its kind in `failure` when given, when the file is not read.
    static bool Import(const std::string& path, FbxScene& scene, std::string& error, Failure* failure = nullptr,
        const ReadProgress& progress = {});
    // The same for a file already open for reading as `descriptor`, named `path`: its bytes are read through the
    // descriptor, whatever the path names by then; the path gives its kind, its folder (where Assimp looks for the
    // files it names) and the names in messages.
    static bool Import(int descriptor, const std::string& path, FbxScene& scene, std::string& error,
        Failure* failure = nullptr, const ReadProgress& progress = {});
};

} // namespace velk::platform::fbx
