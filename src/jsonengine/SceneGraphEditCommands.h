/*
 * Declares the fifteen graph and selection commands that AddSceneGraphEditCommands creates. They
 * derive directly from Callback and are final, so a variant has to be a class of its own. The
 * constructors describe a command to the base, and Execute does the reading, the call and the
 * reply. No class adds a data member, so the selection these commands work on is kept by the
 * command layer and not in the command objects.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands that edit the graph (connections, creation, deletion, groups, annotations, trails) and
// change the default nodes selection.
namespace velk::jsonengine::scene {

// Joins two attributes, each named by a node uuid and an attribute name.
class Connect final : public Callback {
public:
    Connect();
    std::string Execute(const Parameters& parameters) override;
};

class CreateNode final : public Callback {
public:
    CreateNode();
    std::string Execute(const Parameters& parameters) override;
};

class DeleteNode final : public Callback {
public:
    DeleteNode();
    std::string Execute(const Parameters& parameters) override;
};

class DeleteSelectedNodes final : public Callback {
public:
    DeleteSelectedNodes();
    std::string Execute(const Parameters& parameters) override;
};

class CreateSelectionGroup final : public Callback {
public:
    CreateSelectionGroup();
    std::string Execute(const Parameters& parameters) override;
};

class CreateNewAnnotation final : public Callback {
public:
    CreateNewAnnotation();
    std::string Execute(const Parameters& parameters) override;
};

class CreateTrails final : public Callback {
public:
    CreateTrails();
    std::string Execute(const Parameters& parameters) override;
};

// Selects at one pointer position, which is passed on without the clamping that SelectByRect
// applies.
class SelectByClick final : public Callback {
public:
    SelectByClick();
    std::string Execute(const Parameters& parameters) override;
};

// Takes two corners in the order start, end; the corners aren't sorted, so the end may lie left of
// or above the start.
class SelectByRect final : public Callback {
public:
    SelectByRect();
    std::string Execute(const Parameters& parameters) override;
};

class EndSelectByRect final : public Callback {
public:
    EndSelectByRect();
    std::string Execute(const Parameters& parameters) override;
};

class SelectByUuid final : public Callback {
public:
    SelectByUuid();
    std::string Execute(const Parameters& parameters) override;
};

class DeselectByUUID final : public Callback {
public:
    DeselectByUUID();
    std::string Execute(const Parameters& parameters) override;
};

class ClearDefaultNodesSelectionGroup final : public Callback {
public:
    ClearDefaultNodesSelectionGroup();
    std::string Execute(const Parameters& parameters) override;
};

class MoveDefaultNodesSelectionGroup final : public Callback {
public:
    MoveDefaultNodesSelectionGroup();
    std::string Execute(const Parameters& parameters) override;
};

class SetDefaultSelectedNodesLeader final : public Callback {
public:
    SetDefaultSelectedNodesLeader();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
