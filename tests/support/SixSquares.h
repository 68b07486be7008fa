#pragma once

#include <string>
#include <utility>

namespace velk::test {

// An OBJ of six squares in a 3 x 2 grid over 200 x 200 units, centred on the origin and facing +z, each an object
// of its own and all of the one material "Skin" of the library squares.mtl: six meshes sharing a texture.
inline std::string SixSquaresObj()
{
    std::string obj = "mtllib squares.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n";
    const int xs[] = { -100, -33, 33, 100 };
    const int ys[] = { -100, 0, 100 };
    int vertex = 1;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            for (const auto& [x, y] : { std::pair(xs[column], ys[row]), std::pair(xs[column + 1], ys[row]),
                     std::pair(xs[column + 1], ys[row + 1]), std::pair(xs[column], ys[row + 1]) })
                obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
            const std::string a = std::to_string(vertex), b = std::to_string(vertex + 1),
                              c = std::to_string(vertex + 2), d = std::to_string(vertex + 3);
            obj += "o Square" + std::to_string(row * 3 + column) + "\nusemtl Skin\n";
            obj += "f " + a + "/1/1 " + b + "/2/1 " + c + "/3/1\nf " + a + "/1/1 " + c + "/3/1 " + d + "/4/1\n";
            vertex += 4;
        }
    }
    return obj;
}

// The library of SixSquaresObj, its material naming `texture`.
inline std::string SixSquaresMtl(const std::string& texture)
{
    return "newmtl Skin\nKd 1 1 1\nKs 0 0 0\nmap_Kd " + texture + "\n";
}

} // namespace velk::test
