#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace velk::test {

// A flat grid of n x n points in an OBJ file, two triangles a square: a large model that is cheap to write. With
// `normals`, every corner names the one normal of the plane, as an exporter writes a flat mesh; without, none.
// Empty when the file could not be written.
inline std::string WriteGrid(const std::string& path, int n, bool normals = false)
{
    std::ostringstream text;
    text << "o Grid\n";
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            text << "v " << i << ' ' << j << " 0\n";
        }
    }
    if (normals) {
        text << "vn 0 0 1\n";
    }
    const char* const corner = normals ? "//1 " : " ";
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i + 1;
            text << "f " << a << corner << a + 1 << corner << a + n + 1 << corner << "\nf " << a << corner << a + n + 1
                 << corner << a + n << corner << '\n';
        }
    }
    std::ofstream file(path);
    file << text.str();
    return file ? path : std::string();
}

} // namespace velk::test
