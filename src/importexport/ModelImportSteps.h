#pragma once

#include <string>

namespace velk::importexport {

// What a model import asks of the command that runs it, from the file's read to the built tree: where its
// progress goes, whether the user cancelled, and the moment the scene starts to change. Until that moment the
// import changes nothing of the scene and a Cancel ends it; from then on it changes the scene to the end, and a
// Cancel comes too late.
class ModelImportSteps {
public:
    // The share of the whole import, in percent, that the file's read and the tree's build take up to: they take
    // nearly all of a large model's time, and the steps that put the tree into the scene follow from here.
    static constexpr double kTreeBuilt = 80.0;

    virtual ~ModelImportSteps() = default;

    // `percent` of the whole import and the step's words; lets the events run, the user's Cancel among them.
    virtual void Report(double percent, const std::string& step) = 0;
    // Whether the user's Cancel came; asked between two pieces of work and while the reader is waited on.
    virtual bool Cancelled() = 0;
    // The file was read and its tree built: true, and the scene changes from here; false when the Cancel came
    // first, and then the import changes nothing. Once true, true again.
    virtual bool Accept() = 0;
    // A file outside the model's folder that the import reads: a material library its reader read, or a texture
    // it names there, which the view reads as an image. The command names them when it says the file came in.
    virtual void ReadOutside(const std::string& path) { (void)path; }
};

// Steps that report nowhere, never cancel and accept at once: for an import driven by hand (benchmarks, tests).
class QuietImportSteps final : public ModelImportSteps {
public:
    void Report(double, const std::string&) override { }
    bool Cancelled() override { return false; }
    bool Accept() override { return true; }

    static ModelImportSteps& Shared()
    {
        static QuietImportSteps steps;
        return steps;
    }
};

} // namespace velk::importexport
