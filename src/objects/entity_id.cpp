// Building, parsing, printing and reading entity ids.
#include "objects/entity_id.h"

#include "basics/url_encoding.h"
#include "objects/local_host.h"
#include "tools/string_conversion.h"

#include <istream>
#include <ostream>

namespace {

// The decoded part, or the empty text when it does not decode to UTF-8.
dvr::UString decodePart(dvr::UString const& part)
{
    boost::optional<dvr::UString> decoded = dvr::UString::tryFromURL(part.getUTF8());
    return decoded ? *decoded : dvr::UString();
}

} // namespace

dvrEntityId::dvrEntityId(dvr::UString const& name, boost::optional<dvr::UString> const& host)
    : m_name(name), m_host(host ? *host : dvr::UString())
{
    std::string text = dvr::urlEncode(name.getUTF8().c_str());
    if (!m_host.empty()) {
        text += '@';
        text += dvr::urlEncode(m_host.getUTF8().c_str());
    }
    // Percent-encoded text is plain ASCII, so it is always valid UTF-8.
    m_text = dvr::UString::fromUTF8(std::move(text));
}

dvrEntityId::dvrEntityId(dvr::UString const& text) : m_text(text)
{
    std::size_t const last = text.find_last_of('@');
    if (last == dvr::UString::npos) {
        m_name = decodePart(text);
        return;
    }
    // The name ends at the last "@" and the host starts after the first one: with two or more "@"
    // both parts still hold a raw "@" and neither decodes.
    m_name = decodePart(dvr::UString(text, 0, last));
    std::size_t const first = text.find_first_of('@');
    m_host = decodePart(dvr::UString(text, first + 1, dvr::UString::npos));
}

dvr::UString dvrEntityId::getLocalHostId()
{
    return dvr::toUString(dvr::LocalHost::getNumber(), dvr::g_CLocale);
}

std::ostream& operator<<(std::ostream& out, dvrEntityId const& id)
{
    return out << id.str();
}

std::istream& operator>>(std::istream& in, dvrEntityId& id)
{
    dvr::UString word;
    if (!(in >> word)) {
        id = dvrEntityId();
        return in;
    }
    id = dvrEntityId(word);
    return in;
}
