#pragma once

#include "importexport/fbx/AnimKey.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "platform/fbx/FbxWriterScene.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk::importexport {

// Writes the scene's skeleton and its animation to an FBX file: joints become skeleton nodes, keys come from
// the joints' curves ("BakeMode" 0) or from sampling the evaluated scene, IK included, frame by frame ("BakeMode"
// 1). The caller holds the scene mutex: the scene is read, and in the sampled mode stepped, through the command
// layer's unlocked workers. One object per export.
class ExportFbxClass {
public:
    ExportFbxClass();
    virtual ~ExportFbxClass();
    ExportFbxClass(const ExportFbxClass&) = delete;
    ExportFbxClass& operator=(const ExportFbxClass&) = delete;

    // The whole export; false, with the reason reported, when nothing was written. A file already at that
    // path stays as it was unless the new one is written whole.
    bool Export(const std::string& path);

private:
    // What the export options and the time node say, read once and checked before anything is built.
    struct Options {
        int fileFormat = 0;
        int fileVersion = 1;
        int bakeMode = 0;
        int rangeMode = 0;
        double start = 0.0;
        double end = 0.0;
        double step = 1.0;
        int timeMode = 11;
        double frameRate = 24.0;
    };

    bool ReadOptions();
    void ExportHierarchy();
    void ExportJointChildren(const std::string& joint, int parentNode);
    int CreateSkeletonNode(
        int parentNode, const std::string& name, const maths::Real3& translation, const maths::Real3& rotation);
    void ExportAnimation();
    void ExportCurveKeys();
    void ExportSampledKeys();
    void WriteCurve(int node, const std::vector<AnimKey>& keys, int code);
    // One channel's keys in the order they were read: put in time order, a later key at a time replacing an
    // earlier one.
    void WriteChannel(int node, int code, std::vector<platform::fbx::FbxWriterScene::Key>& listed);
    // Sets up the writer, then serialises the scene and writes the file; true when it was written. The name is
    // the one the export's steps have always gone by, kept for readers who know them.
    bool InitializeExporter(const std::string& path);

    maths::Real3 ExportedTranslation(const maths::Real3& translation) const;
    static maths::Real3 EulerDegrees(const maths::QuatExpMap& rotation);

    std::unique_ptr<platform::fbx::FbxWriterScene> m_Scene;
    Options m_Options;
    double m_UnitScale = 1.0;
};

} // namespace velk::importexport
