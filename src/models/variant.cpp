// KVariant: accessors, text form and conversions to and from the framework's variants.
#include "models/variant.h"

#include <wx/variant.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

int clampToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value); // truncates toward zero
}

int clampToInt(long value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

KVariant KVariant::makeBoolean(bool value)
{
    KVariant variant;
    variant.m_value.emplace<bool>(value);
    return variant;
}

int KVariant::integer() const
{
    int const* value = std::get_if<int>(&m_value);
    return value != nullptr ? *value : 0;
}

dvr::UString KVariant::text() const
{
    dvr::UString const* value = std::get_if<dvr::UString>(&m_value);
    return value != nullptr ? *value : dvr::UString();
}

wxDateTime KVariant::dateTime() const
{
    wxDateTime const* value = std::get_if<wxDateTime>(&m_value);
    return value != nullptr ? *value : wxDateTime();
}

wxLongLong KVariant::longLong() const
{
    wxLongLong const* value = std::get_if<wxLongLong>(&m_value);
    return value != nullptr ? *value : wxLongLong(0);
}

bool KVariant::boolean() const
{
    bool const* value = std::get_if<bool>(&m_value);
    return value != nullptr && *value;
}

dvr::UString KVariant::toString() const
{
    switch (type()) {
    case Integer:
        return dvr::UString::fromASCII(std::to_string(integer()));
    case Text:
        return text();
    case DateTime: {
        wxDateTime const value = dateTime();
        if (!value.IsValid())
            return dvr::UString();
        return dvr::UString::fromWX(value.Format("%Y-%m-%d %H:%M:%S"));
    }
    case LongLong:
        return dvr::UString::fromASCII(std::to_string(longLong().GetValue()));
    case Boolean:
        return dvr::UString::fromASCII(dvr::boolString(boolean()));
    case Invalid:
        break;
    }
    return dvr::UString();
}

wxString KVariant::toWxVariantType(Type type)
{
    switch (type) {
    case Integer:
    case LongLong:
        return "long";
    case Text:
        return "string";
    case DateTime:
        return "date";
    case Boolean:
        return "bool";
    case Invalid:
        break;
    }
    return wxString();
}

wxVariant KVariant::toWxVariant() const
{
    switch (type()) {
    case Integer:
        return wxVariant(static_cast<long>(integer()), wxString());
    case Text:
        return wxVariant(text().getWX(), wxString());
    case DateTime:
        return wxVariant(dateTime(), wxString());
    case LongLong:
        return wxVariant(longLong(), wxString());
    case Boolean:
        return wxVariant(boolean(), wxString());
    case Invalid:
        break;
    }
    return wxVariant();
}

KVariant KVariant::fromWxVariant(wxVariant const& variant)
{
    if (variant.IsNull())
        return KVariant();
    wxString const type = variant.GetType();
    if (type == "bool")
        return KVariant(variant.GetBool() ? 1 : 0);
    if (type == "char")
        return KVariant(static_cast<int>(variant.GetChar().GetValue()));
    if (type == "datetime")
        return KVariant(variant.GetDateTime());
    if (type == "double")
        return KVariant(clampToInt(variant.GetDouble()));
    if (type == "long")
        return KVariant(clampToInt(variant.GetLong()));
    if (type == "longlong")
        return KVariant(variant.GetLongLong());
    if (type == "string")
        return KVariant(dvr::UString::fromWX(variant.GetString()));
    return KVariant();
}
