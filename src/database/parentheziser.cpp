// Writing WHERE expressions from their tree.
#include "database/parentheziser.h"

unsigned dvrParentheziser::countLeaves() const
{
    unsigned count = m_leaf ? 1 : 0;
    for (dvrParentheziser const& child : m_children)
        count += child.countLeaves();
    return count;
}

dvr::UString dvrParentheziser::toString() const
{
    return dvr::UString::fromUTF8(text());
}

std::string dvrParentheziser::text() const
{
    if (m_leaf)
        return m_text.getUTF8();
    unsigned const leaves = countLeaves();
    std::string out;
    bool first = true;
    bool bracketed = false;
    for (dvrParentheziser const& child : m_children) {
        unsigned const childLeaves = child.countLeaves();
        if (childLeaves == 0)
            continue;
        if (first) {
            bracketed = childLeaves < leaves;
            if (bracketed)
                out += '(';
            first = false;
        } else {
            out += ' ';
            out += m_text.getUTF8();
            out += ' ';
        }
        out += child.text();
    }
    if (bracketed)
        out += ')';
    return out;
}
