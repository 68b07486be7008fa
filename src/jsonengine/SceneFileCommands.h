/*
 * Declares eleven scene commands that share one shape: a constructor without arguments and an
 * Execute override that takes the request's Parameters and hands back its reply as text. Code that
 * holds them as Callback can therefore run them without knowing the concrete class. None of the
 * classes declares a data member of its own, so nothing in these declarations carries a value from
 * one Execute to the next.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands on the whole scene: a new scene, files, versions, the graph check and the sketch state.
namespace velk::jsonengine::scene {

class CreateNew final : public Callback {
public:
    CreateNew();
    // The parameters arrive by const reference, so a command can read the request but not change
    // it through this reference.
    std::string Execute(const Parameters& parameters) override;
};

class OpenFile final : public Callback {
public:
    OpenFile();
    std::string Execute(const Parameters& parameters) override;
};

class MergeFile final : public Callback {
public:
    MergeFile();
    std::string Execute(const Parameters& parameters) override;
};

class ImportFile final : public Callback {
public:
    ImportFile();
    std::string Execute(const Parameters& parameters) override;
};

class Save final : public Callback {
public:
    Save();
    std::string Execute(const Parameters& parameters) override;
};

class ExportAnimation final : public Callback {
public:
    ExportAnimation();
    std::string Execute(const Parameters& parameters) override;
};

class CreateVersion final : public Callback {
public:
    CreateVersion();
    std::string Execute(const Parameters& parameters) override;
};

class Redo final : public Callback {
public:
    Redo();
    std::string Execute(const Parameters& parameters) override;
};

class CheckSGNodesStatus final : public Callback {
public:
    CheckSGNodesStatus();
    std::string Execute(const Parameters& parameters) override;
};

class LoadState final : public Callback {
public:
    LoadState();
    std::string Execute(const Parameters& parameters) override;
};

class SaveState final : public Callback {
public:
    SaveState();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
