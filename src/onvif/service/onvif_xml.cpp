// The shared tools of the ONVIF message readers and writers.
#include "onvif/service/onvif_xml.h"

#include <libxml/tree.h>

#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

namespace dvr::onvif {

Children::Iterator& Children::Iterator::operator++()
{
    m_node = m_node == nullptr ? nullptr : m_node->next;
    return *this;
}

Children::Iterator Children::begin() const
{
    return Iterator(m_element == nullptr ? nullptr : m_element->children);
}

UString decimal(std::int64_t value)
{
    return UString::fromASCII(std::to_string(value));
}

UString twoDigits(int value)
{
    // Integer conversions of snprintf never group digits or look at the locale.
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", value);
    return UString::fromASCII(text);
}

UString real(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return UString::fromASCII(out.str());
}

} // namespace dvr::onvif
