#pragma once

#include <QString>

#include <map>
#include <string>

namespace velk::scene {
class Transform;
} // namespace velk::scene

namespace velk::importexport {

class LoaderFBX {
public:
    // The whole import of one file: a new tree the caller owns, or null (reported).
    static scene::Transform* Import(const std::string& path);
    // What an FBX file says of itself, read without building a scene: "CreationDate", "FBXVersion",
    // "FileFormat", "Unit", "CoordinateSystem", "FrameRate", "NbNodes" (the scene's root counted) and
    // "NbJoints". Empty, with a console and a log line, when the file is not a readable FBX file.
    static std::map<QString, QString> GetFBXFileInformations(const QString& fileName);
};

} // namespace velk::importexport
