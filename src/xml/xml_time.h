// Time values of XML messages: an element value that is a date-time or a duration, and a date-time
// carried in a named attribute.
#pragma once

#include "tools/time.h"
#include "xml/xml_element.h"

#include <wx/datetime.h>

// An xs:dateTime or xs:duration element value: subscription termination times and time-outs,
// camera time stamps. For an absolute value `time` is whole seconds since 1970 UTC (-1 outside the
// signed 32-bit range); for a relative one it is the duration. Belongs to the message that holds it.
class XMLAbsoluteOrRelativeTimeType : public XMLElement {
public:
    explicit XMLAbsoluteOrRelativeTimeType(bool absoluteValue) : absolute(absoluteValue) {}

    void setRelativeTime(dvrTime const& value);
    // Sub-second parts are dropped; an invalid date-time is a broken expectation and gives -1 seconds.
    void setAbsoluteTime(wxDateTime const& value);
    dvrTime relativeTime() const { return time; }
    // Local time of the stored seconds; milliseconds are not carried.
    wxDateTime absoluteTime() const;

    // Writes the value as the text of the node it is given: "2001-09-11T08:46:10Z" or "PT01H01M10S".
    void addXml(_xmlNode* node) const override;
    // A text starting with "P" is a duration, anything else a date-time; a text that is neither
    // leaves the value unchanged. The kind follows the text, not the constructor's flag.
    void parse(_xmlNode* node) override;

    dvrTime time;
    bool absolute = false;
    bool hasValue = false;
};

// A date-time in the attribute `name` of an element (the UtcTime of an event message).
class XMLAbsoluteTimeAttribute : public XMLElement {
public:
    explicit XMLAbsoluteTimeAttribute(dvr::UString attributeName) : name(std::move(attributeName)) {}

    // Adds the attribute without namespace; milliseconds are written when the time has any.
    void addXml(_xmlNode* node) const override;
    // An absent or malformed attribute leaves `time` invalid.
    void parse(_xmlNode* node) override;

    dvr::UString name;
    wxDateTime time;
};
