#pragma once

#include <string>

namespace velk::platform::fbx {

// Where a piece of an XML document's text stands: an element's character data, or an attribute's value.
enum class XmlTextKind { Content, AttributeValue };

// Text of an XML document as the XML reader Assimp uses hands it on: character and entity references replaced
// (a reference it would not know is kept as written) and every line end made one "\n"; in an attribute's value
// line ends and tabs are read as spaces.
std::string DecodeXmlText(const std::string& raw, XmlTextKind kind);

} // namespace velk::platform::fbx
