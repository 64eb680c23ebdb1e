// The WS-Addressing headers carried as plain text: MessageID, To, RelatesTo and ReplyTo.
#pragma once

#include "xml/ws_element.h"

// A header of one text element; the three kinds differ only in the element's name. Attributes (a
// RelatesTo relationship type) are not read.
class WSTextHeader : public WSHeader {
public:
    // The element of this header's name in addressingNamespace with `value` as text.
    void addXml(_xmlNode* parent) const override;
    // `value` becomes the node's text content.
    void parse(_xmlNode* node) override;

    dvr::UString value;

protected:
    virtual char const* elementName() const = 0;
};

class WSMessageIDHeader : public WSTextHeader {
protected:
    char const* elementName() const override { return "MessageID"; }
};

class WSToHeader : public WSTextHeader {
protected:
    char const* elementName() const override { return "To"; }
};

class WSRelatesToHeader : public WSTextHeader {
protected:
    char const* elementName() const override { return "RelatesTo"; }
};

class WSReplyToHeader : public WSHeader {
public:
    // ReplyTo holding Address with `address` as text, both in addressingNamespace.
    void addXml(_xmlNode* parent) const override;
    // The last Address child (any namespace) wins; reference parameters and metadata are ignored.
    void parse(_xmlNode* node) override;

    dvr::UString address;
};
