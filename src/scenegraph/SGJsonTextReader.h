#pragma once

#include "common/ByteBuffer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

// Strings are scanned sixteen bytes at a time. Every file that includes RapidJSON beside this header must see
// the same choice (the peer benchmark sets it too).
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/document.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace velk::scenegraph {

// A read-only view of one JSON object of a parsed text, with the lookups the document reader makes; the same
// lookups on a QJsonObject give the same answers. A missing member, or one of another kind, reads as Qt reads it:
// the empty string, false, an undefined value, no entries. A key given twice counts once, with its last value.
class SGJsonTextObject {
public:
    explicit SGJsonTextObject(const rapidjson::Value* value)
        : m_Object(value != nullptr && value->IsObject() ? value : nullptr)
    {
    }

    std::string String(const char* key) const;
    bool Bool(const char* key) const;
    QJsonValue Value(const char* key) const;
    // The members named by `keys`, found in one pass over the object: each the last member of its name, null
    // when there is none.
    template <std::size_t N>
    void FindMembers(const std::string_view (&keys)[N], const rapidjson::Value* (&found)[N]) const
    {
        for (const rapidjson::Value*& value : found) {
            value = nullptr;
        }
        if (m_Object == nullptr) {
            return;
        }
        for (const auto& member : m_Object->GetObject()) {
            for (std::size_t i = 0; i < N; ++i) {
                if (IsNamed(member.name, keys[i])) {
                    found[i] = &member.value;
                    break;
                }
            }
        }
    }
    // What String gives for a member found: its text, or the empty string for a missing one or one of another
    // kind. Assigned into `target`, whose storage a caller reading many entries reuses.
    static void AssignString(const rapidjson::Value* value, std::string& target)
    {
        if (value != nullptr && value->IsString()) {
            target.assign(value->GetString(), value->GetStringLength());
        } else {
            target.clear();
        }
    }
    // The whole object as Qt's tree.
    QJsonObject ToQt() const;
    // The number of entries of the array `key`; -1 when the member is missing or no array.
    long long ArraySize(const char* key) const;
    // Calls `visit` with a view of each entry of the array `key`; an entry that is not an object is an empty one.
    template <typename Visit> void ForEachObject(const char* key, Visit&& visit) const
    {
        const rapidjson::Value* array = Find(key);
        if (array == nullptr || !array->IsArray()) {
            return;
        }
        for (const rapidjson::Value& entry : array->GetArray()) {
            visit(SGJsonTextObject(&entry));
        }
    }

private:
    // Whether a member's name is `key`. The first bytes tell nearly every pair of the document's keys apart,
    // which spares a call to compare the rest.
    static bool IsNamed(const rapidjson::Value& name, std::string_view key)
    {
        const std::size_t length = name.GetStringLength();
        if (length != key.size()) {
            return false;
        }
        const char* text = name.GetString();
        return length == 0 || (text[0] == key[0] && std::memcmp(text, key.data(), length) == 0);
    }

    const rapidjson::Value* Find(const char* key) const;

    const rapidjson::Value* m_Object;
};

// Parses a document's text with the compiled parser, accepting exactly what QJsonDocument::fromJson accepts, with
// the same numbers. A text it refuses may still be one Qt reads (Qt is laxer in a few spellings: "1.", a byte
// order mark, a lone surrogate escape); the caller then reads it through Qt.
class SGJsonTextReader {
public:
    // Parses the text in place: the reader keeps it, and a refused text is left garbled, so a caller that falls
    // back to Qt's parser hands over a copy (a shared QByteArray is copied when the parse writes to it).
    bool Parse(QByteArray text);
    // The same for a text past what a QByteArray holds.
    bool Parse(common::ByteBuffer text);
    SGJsonTextObject Root() const { return SGJsonTextObject(&m_Document); }
    bool IsObject() const { return m_Document.IsObject(); }

    // The JSON value, as QJsonDocument::fromJson would have made it.
    static QJsonValue ToQt(const rapidjson::Value& value);

private:
    bool ParseInPlace(char* text, std::size_t size);

    // The document's strings point into the text, held in one of these.
    QByteArray m_Text;
    common::ByteBuffer m_Buffer;
    rapidjson::Document m_Document;
};

} // namespace velk::scenegraph
