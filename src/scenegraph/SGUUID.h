#pragma once

#include <string>

namespace velk::scenegraph {

// Identity of a node or an attribute. The identity is the text itself, compared byte for byte: a text given
// to the constructor is kept as it is (not validated, trimmed or upper-cased), and the empty text stands for
// "no identity".
class SGUUID {
public:
    // A fresh random identity: 36 upper-case hexadecimal digits in groups 8-4-4-4-12, no braces.
    SGUUID();
    explicit SGUUID(const std::string& text);

    // Takes another text in place: a document renames every node and attribute it reads, and the text's room is
    // kept rather than freed and taken again.
    void Assign(const std::string& text) { m_Text = text; }

    std::string ToString() const { return m_Text; }
    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
};

} // namespace velk::scenegraph
