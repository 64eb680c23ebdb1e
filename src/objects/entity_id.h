// dvrEntityId: the name of one step of the entity tree, with the host id of the recorder that owns it.
#pragma once

#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <iosfwd>

// Names one entity, property or group among its siblings. Entities also carry the host id of the
// recorder that owns them, so that entities mirrored from another recorder keep their identity and
// can be dropped when the link to that recorder ends.
//
// The text form is the identity: the percent-encoded name, then "@" and the percent-encoded host when
// there is a non-empty host ("conf-corruption@12345", "a%20b", "e%401"). Ids are equal when their
// texts are equal and order byte by byte by their texts, which is the key order of every map of ids.
// The name and host are the decoded parts; an id parsed from a text whose parts do not decode keeps
// its text (and so its identity) with the undecodable part empty.
//
// A plain value without shared state: copy it between threads freely; one object must not be used by
// two threads at once.
class dvrEntityId {
public:
    // Empty text, name and host.
    dvrEntityId() = default;

    // An id from its parts, kept unchanged; the text is built from them. A host that is absent or
    // empty adds nothing to the text.
    dvrEntityId(dvr::UString const& name, boost::optional<dvr::UString> const& host);

    // Parses an id text, which is kept unchanged even when it is not in the form the system builds.
    // The name is the part before the last "@" (the whole text without "@"), the host the part after
    // the first "@"; a part that does not percent-decode to UTF-8 is empty. So "a b" keeps its text
    // but has an empty name, and "a@b@c" has an empty name and an empty host.
    explicit dvrEntityId(dvr::UString const& text);

    // The decoded name.
    dvr::UString const& getName() const { return m_name; }

    // The decoded host id; empty when the id carries none.
    dvr::UString const& getHost() const { return m_host; }

    // The text form.
    dvr::UString const& str() const { return m_text; }

    // This recorder's host id as text: dvr::LocalHost's number in decimal, written in the "C" locale
    // (a leading "-" when negative, never any digit grouping).
    static dvr::UString getLocalHostId();

    bool operator==(dvrEntityId const& other) const { return m_text == other.m_text; }
    bool operator!=(dvrEntityId const& other) const { return m_text != other.m_text; }
    bool operator<(dvrEntityId const& other) const { return m_text < other.m_text; }

private:
    dvr::UString m_text;
    dvr::UString m_name;
    dvr::UString m_host;
};

// Writes the text form and nothing else.
std::ostream& operator<<(std::ostream& out, dvrEntityId const& id);

// Reads one word (leading white space skipped, up to the next white space) and parses it as an id
// text; a word that is not valid UTF-8 parses as the empty text. When no word can be read the id
// becomes the empty id and the stream is left failed.
std::istream& operator>>(std::istream& in, dvrEntityId& id);
