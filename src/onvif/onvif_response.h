// onvifResponse: the reply of an ONVIF camera, parsed into a tree whose element names have lost their
// namespace prefixes and read through slash-separated element paths.
#pragma once

#include "text/ustring.h"

#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

// A path is a sequence of element names separated by "/", starting below the root element (the
// envelope's own name is never written: "Body/GetDeviceInformationResponse/Model"). At each step the
// first child whose name equals the step, ignoring case, is taken, with no backtracking; an empty
// path is the start node itself and a trailing "/" names the last step's element. Getters never fail:
// what is not found reads as "", false, 0 or an empty list.
//
// Parsing loads no external entity, DTD or network resource, refuses a DOCTYPE that declares
// entities, and stops at libxml2's nesting limit. One thread at a time.
class onvifResponse {
public:
    onvifResponse();
    ~onvifResponse();
    onvifResponse(onvifResponse const&) = delete;
    onvifResponse& operator=(onvifResponse const&) = delete;
    onvifResponse(onvifResponse&&) noexcept;
    onvifResponse& operator=(onvifResponse&&) noexcept;

    // Loads the text as UTF-8 XML without namespace processing (undeclared prefixes are accepted)
    // and without whitespace-only text between elements, then cuts every element name after its last
    // ":". False for text that is not well-formed; the previous tree then stays.
    bool parseStringToCleanXml(dvr::UString const& text);

    // The parsed document; null until a parse succeeded.
    _xmlDoc const* getDocument() const;

    // The text of the element at path when its first child is a text (or CDATA) node.
    dvr::UString getStringValue(dvr::UString const& path) const;
    // getStringValue lower-cased equals "true".
    bool getBoolValue(dvr::UString const& path) const;
    // The attribute `name` (compared exactly, prefix included) of the element at path.
    dvr::UString getAttribute(dvr::UString const& path, dvr::UString const& name) const;
    // The number of child nodes of the element at path.
    unsigned getChildCount(dvr::UString const& path) const;
    // getStringValue / getAttribute of subpath below the n-th child node (from 0) of the element at
    // path.
    dvr::UString getStringValueOfNthChild(dvr::UString const& path, unsigned n, dvr::UString const& subpath) const;
    dvr::UString getAttributeofNthChild(dvr::UString const& path, unsigned n, dvr::UString const& subpath,
                                        dvr::UString const& name) const;
    // For every child of the element at path named `name` (ignoring case), in document order, the
    // content of its first text or CDATA child ("" when it has none).
    std::vector<dvr::UString> getStringValuesOfChilds(dvr::UString const& path, dvr::UString const& name) const;

private:
    _xmlNode* root() const;

    struct DocFree {
        void operator()(_xmlDoc* doc) const;
    };
    std::unique_ptr<_xmlDoc, DocFree> m_doc;
};
