// The XML form of serialisable objects, in which events travel to observing clients.
#pragma once

#include "tools/serializer.h"

namespace dvr {

// One element per object, named by its type name; the attribute "name" holds the member name (not on
// the root); the value, when the object carries one, is the element's text; members follow as child
// elements in name order. Written with an XML declaration (version 1.0, UTF-8) and an indent step of
// 2. One thread at a time.
class XMLSerializer : public Serializer {
public:
    // The UTF-8 text of the document; empty when the text cannot be converted to UTF-8.
    std::string doSerialize(Serializable const& object, boost::optional<UString> const& name) const override;
    // Null for text that is not well-formed XML, is empty or is not valid UTF-8. Within the document,
    // a child element without a "name" attribute is dropped with its subtree; of children with the
    // same name the last one counts. An element's value is its first text child (CDATA and comments
    // do not count); an element whose text is only white space carries no value.
    std::unique_ptr<SerializableObjectModel> doParse(char const* data, unsigned int length) const override;
};

} // namespace dvr
