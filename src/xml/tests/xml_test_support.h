// Helpers of the XML area's tests: independent checks of written documents with xmllint, running
// Debian's python3, and a parsed document that frees itself.
#pragma once

#include "text/ustring.h"

#include <string>

struct _xmlDoc;

namespace xmltest {

// True when xmllint (without network) finds text a well-formed document; failures print its words.
bool xmllintAccepts(std::string const& text);

// Runs /usr/bin/python3 with the script (given on its standard input) and the arguments; the
// standard output with the last line feed removed.
std::string runPython(std::string const& script, std::string const& arguments);

// A document parsed with XMLElement::toDoc, freed at the end of the scope.
class Document {
public:
    explicit Document(dvr::UString const& text);
    ~Document();
    Document(Document const&) = delete;
    Document& operator=(Document const&) = delete;

    _xmlDoc* get() const { return m_doc; }
    bool valid() const { return m_doc != nullptr; }

private:
    _xmlDoc* m_doc;
};

// The text after the first line feed (the XML declaration line).
std::string afterDeclaration(dvr::UString const& text);

} // namespace xmltest
