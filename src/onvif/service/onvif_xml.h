// The small tools every ONVIF message reader and writer shares: walking an element's children, numbers
// written the same whatever the process locale, and the bound on the entries a list takes from a message.
#pragma once

#include "text/ustring.h"
#include "xml/xml_limits.h"

#include <cstddef>
#include <cstdint>

struct _xmlNode;

namespace dvr::onvif {

// The most entries one list of a message takes while it is read (profiles, scopes, services,
// addresses, categories, versions...); further elements of that list are skipped.
using dvr::xmllimits::hasRoom;
using dvr::xmllimits::maxListEntries;

// The child nodes of an element in document order, text and comments included; none for null.
// Usage: for (_xmlNode* child : dvr::onvif::children(element)) ...
class Children {
public:
    class Iterator {
    public:
        explicit Iterator(_xmlNode* node) : m_node(node) {}
        _xmlNode* operator*() const { return m_node; }
        Iterator& operator++();
        bool operator!=(Iterator const& other) const { return m_node != other.m_node; }

    private:
        _xmlNode* m_node;
    };

    explicit Children(_xmlNode* element) : m_element(element) {}
    Iterator begin() const;
    Iterator end() const { return Iterator(nullptr); }

private:
    _xmlNode* m_element;
};

inline Children children(_xmlNode* element)
{
    return Children(element);
}

// Plain decimal ("%d"): "-" before a negative value, no leading zeros, no grouping.
UString decimal(std::int64_t value);
// Decimal with at least two digits ("%.2d"): 4 gives "04", -4 "-04", 123 "123".
UString twoDigits(int value);
// A real number as printf's "%g" writes it in the "C" locale: at most six significant digits, "."
// as the decimal separator, no trailing zeros, the exponent form from 1e6 on and below 1e-4.
UString real(double value);

} // namespace dvr::onvif
