// Building, parsing and comparing entity paths.
#include "objects/entity_path.h"

namespace {

// The last step of a path text.
dvr::UString lastStep(dvr::UString const& text)
{
    std::size_t const slash = text.find_last_of('/');
    if (slash == dvr::UString::npos)
        return text;
    return dvr::UString(text, slash + 1, dvr::UString::npos);
}

} // namespace

dvrEntityPath::dvrEntityPath(dvr::UString const& text) : dvrEntityId(lastStep(text)), m_pathText(text)
{
}

dvrEntityPath::dvrEntityPath(dvrEntityPath const& parent, dvrEntityId const& id)
    : dvrEntityId(id), m_pathText(parent.m_pathText)
{
    if (!m_pathText.empty())
        m_pathText += '/';
    m_pathText += id.str();
}

dvrEntityPath dvrEntityPath::getChild(dvrEntityId const& id) const
{
    return dvrEntityPath(*this, id);
}

dvrEntityPath dvrEntityPath::getParent() const
{
    std::size_t const slash = m_pathText.find_last_of('/');
    if (slash == dvr::UString::npos)
        return dvrEntityPath();
    return dvrEntityPath(dvr::UString(m_pathText, 0, slash));
}

bool dvrEntityPath::isChildOf(dvrEntityPath const& other) const
{
    std::string const& mine = m_pathText.getUTF8();
    std::string const& theirs = other.m_pathText.getUTF8();
    if (theirs.empty())
        return true;
    return mine.size() > theirs.size() && mine.compare(0, theirs.size(), theirs) == 0 && mine[theirs.size()] == '/';
}
