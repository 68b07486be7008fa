#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The commands of the object word "node", on any node addressed by its uuid: queries of its identity, its JSON
// form and its connections, and changes of its name, flags, attributes and transform. Each calls one function
// of the node command layer, which locks the scene itself.
namespace velk::jsonengine::node {

class Exists final : public Callback {
public:
    Exists();
    std::string Execute(const Parameters& parameters) override;
};

class GetAttributeInfos final : public Callback {
public:
    GetAttributeInfos();
    std::string Execute(const Parameters& parameters) override;
};

class GetConnectedNodes final : public Callback {
public:
    GetConnectedNodes();
    std::string Execute(const Parameters& parameters) override;
};

class GetInfos final : public Callback {
public:
    GetInfos();
    std::string Execute(const Parameters& parameters) override;
};

class GetName final : public Callback {
public:
    GetName();
    std::string Execute(const Parameters& parameters) override;
};

class GetType final : public Callback {
public:
    GetType();
    std::string Execute(const Parameters& parameters) override;
};

class SetActive final : public Callback {
public:
    SetActive();
    std::string Execute(const Parameters& parameters) override;
};

class SetAttributeValue final : public Callback {
public:
    SetAttributeValue();
    std::string Execute(const Parameters& parameters) override;
};

class SetName final : public Callback {
public:
    SetName();
    std::string Execute(const Parameters& parameters) override;
};

class SetRotation final : public Callback {
public:
    SetRotation();
    std::string Execute(const Parameters& parameters) override;
};

class SetRotationOrder final : public Callback {
public:
    SetRotationOrder();
    std::string Execute(const Parameters& parameters) override;
};

class SetTranslation final : public Callback {
public:
    SetTranslation();
    std::string Execute(const Parameters& parameters) override;
};

class SetVisible final : public Callback {
public:
    SetVisible();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::node
