// The text form of every attribute value type, as the set-attribute-from-string command reads it, then the
// value written as JSON and read back.

#include "FuzzSupport.h"
#include "ValueTypes.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    velk::fuzz::IsolateProcess();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    velk::fuzz::ForEachValueType([&text](auto tag) {
        using T = typename decltype(tag)::Type;
        velk::scenegraph::SGAttribute<T> attribute(
            "Fuzzed", velk::scenegraph::AttributeKind::Input, velk::scenegraph::UpdatePolicy::Normal, nullptr, T {});
        attribute.SetFromString(text);
        velk::scenegraph::SGAttribute<T> copy(
            "Copy", velk::scenegraph::AttributeKind::Input, velk::scenegraph::UpdatePolicy::Normal, nullptr, T {});
        copy.SetFromJson(attribute.ToJson().value("value"));
        copy.GetValue();
    });
    return 0;
}
