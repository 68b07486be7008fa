#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace velk::test {

// A flat grid of n x n points in an OBJ file without normals: a large model that is cheap to write.
inline std::string WriteGrid(const std::string& path, int n)
{
    std::ostringstream text;
    text << "o Grid\n";
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            text << "v " << i << ' ' << j << " 0\n";
        }
    }
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i + 1;
            text << "f " << a << ' ' << a + 1 << ' ' << a + n + 1 << "\nf " << a << ' ' << a + n + 1 << ' ' << a + n
                 << '\n';
        }
    }
    std::ofstream(path) << text.str();
    return path;
}

} // namespace velk::test
