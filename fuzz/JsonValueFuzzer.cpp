// The JSON form of every attribute value type, as scene documents and undo records hold it: the input is one
// JSON value, read by each type and written again.

#include "FuzzSupport.h"
#include "ValueTypes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    velk::fuzz::IsolateProcess();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Wrapped in an array so that a bare number, text or literal is a document too.
    QByteArray text("[");
    text.append(reinterpret_cast<const char*>(data), static_cast<int>(size));
    text.append(']');
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isArray() || document.array().size() != 1) {
        return 0;
    }
    const QJsonValue value = document.array().at(0);
    velk::fuzz::ForEachValueType([&value](auto tag) {
        using T = typename decltype(tag)::Type;
        velk::scenegraph::SGAttribute<T> attribute(
            "Fuzzed", velk::scenegraph::AttributeKind::Input, velk::scenegraph::UpdatePolicy::Normal, nullptr, T {});
        attribute.SetFromJson(value);
        attribute.ToJson();
    });
    return 0;
}
