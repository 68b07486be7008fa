#pragma once

#include "renderer/assetwriter/EngineMeshWriter.h"

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace velk::renderer {

// The renderer's own assets, made from procedural shapes at build time: the engine meshes in their slot order,
// the gizmo meshes in their mode order, and the textures, each under the file name the renderer reads.
using NamedEngineMesh = std::pair<QString, EngineMeshData>;
std::vector<NamedEngineMesh> MakeEngineMeshes();
std::vector<NamedEngineMesh> MakeGizmoMeshes();
std::vector<std::pair<QString, QImage>> MakeEngineTextures();

// Writes every asset into `folder` (created when missing); false with a reason in `error` at the first failure.
bool WriteEngineAssets(const QString& folder, QString* error);

} // namespace velk::renderer
