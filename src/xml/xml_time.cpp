// Time values of XML messages.
#include "xml/xml_time.h"

#include "tools/timestamp.h"

#include <wx/debug.h>

void XMLAbsoluteOrRelativeTimeType::setRelativeTime(dvrTime const& value)
{
    absolute = false;
    time = value;
    hasValue = true;
}

void XMLAbsoluteOrRelativeTimeType::setAbsoluteTime(wxDateTime const& value)
{
    absolute = true;
    hasValue = true;
    // hasValue is already set, so an invalid date-time still counts as a value, of -1 seconds.
    if (!value.IsValid()) {
        wxFAIL_MSG("invalid wxDateTime");
        time = dvrTime(-1);
        return;
    }
    long long const milliseconds = value.GetValue().GetValue();
    // Division rounds towards zero, so -500 ms would become second 0; every time before 1970 is
    // mapped to -1 instead. 1999 ms gives 1.
    long long const seconds = milliseconds >= 0 ? milliseconds / 1000 : -1;
    // The largest second kept is 2147483646; 2147483647 and later give -1.
    time = seconds >= 0 && seconds < 2147483647LL ? dvrTime(static_cast<std::int32_t>(seconds)) : dvrTime(-1);
}

wxDateTime XMLAbsoluteOrRelativeTimeType::absoluteTime() const
{
    return wxDateTime(static_cast<time_t>(time.secs()));
}

void XMLAbsoluteOrRelativeTimeType::addXml(_xmlNode* node) const
{
    // hasValue is not consulted, so leaving out an unset value is up to the caller.
    dvr::UString const text = absolute ? dvr::UString::fromWX(ts::toISO8601(absoluteTime(), true))
                                       : time.toISO8601Duration();
    XMLElement::setNodeValue(node, text);
}

void XMLAbsoluteOrRelativeTimeType::parse(_xmlNode* node)
{
    dvr::UString const text = XMLElement::nodeValue(node);
    if (!text.empty() && text[0] == 'P') {
        time = dvrTime::convertISO8601Duration(text);
        absolute = false;
        hasValue = true;
        return;
    }
    wxDateTime const value = ts::fromISO8601(text.getWX());
    // The test also keeps malformed message text from reaching the wxFAIL_MSG in setAbsoluteTime.
    if (value.IsValid())
        setAbsoluteTime(value);
}

void XMLAbsoluteTimeAttribute::addXml(_xmlNode* node) const
{
    XMLElement::addAttribute(node, name, dvr::UString::fromWX(ts::toISO8601(time, true)));
}

void XMLAbsoluteTimeAttribute::parse(_xmlNode* node)
{
    // Assigned without a validity test, so an earlier time does not survive.
    time = ts::fromISO8601(XMLElement::attributeValue(node, name).getWX());
}
