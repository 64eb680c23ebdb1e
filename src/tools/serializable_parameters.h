// The list parameter string: an ordered map from key text to an ordered list of value texts.
#pragma once

#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace dvr {

// An ordered list of texts, duplicates and empty texts allowed, with its list form: a list of exactly
// one non-empty value is that value percent-encoded; any other list is each value percent-encoded in
// "[" and "]" with nothing between ("[]" for an empty value, nothing at all for an empty list). The
// encoder escapes "[" and "]", so the brackets are never ambiguous.
//
// A value type; one thread at a time (writing fills the texts' cached encoded forms).
class SerializableStringVector : public std::vector<UString> {
public:
    SerializableStringVector() = default;
    explicit SerializableStringVector(std::vector<UString> const& values);
    explicit SerializableStringVector(UString const& value);

    // The list becomes exactly this one value.
    SerializableStringVector& operator=(UString const& value);

    std::ostream& serialize(std::ostream& out) const;
    std::string serialize() const;
    // Reads a list form and appends its values; the list is not cleared first. The empty text adds
    // nothing and succeeds. False when the text is not a list form: a single value or a bracketed
    // value that is not valid percent-encoded UTF-8, a "[" without its "]", anything between or after
    // the groups. Values of the groups read before the fault stay appended. Never throws or logs.
    bool deserialize(std::string const& text);
};

// An ordered map from key to list of values (keys in UString order: byte-wise over UTF-8), with its
// list parameter string: entries in key order separated by single spaces, each the percent-encoded
// key alone when its list is empty (the empty key then as "="), or the key, "=" and the list form of
// its list.
//
// A value type; one thread at a time.
class SerializableParameters : public std::map<UString, SerializableStringVector> {
public:
    SerializableParameters() = default;
    explicit SerializableParameters(std::map<UString, SerializableStringVector> const& entries);

    std::ostream& serialize(std::ostream& out) const;
    std::string serialize() const;
    // Reads a list parameter string into the map, which is not cleared first. Entries are tokens
    // separated by runs of space, tab, line feed, vertical tab, form feed and carriage return; each is
    // a key, optionally followed by "=" and a list form whose values are appended to the key's list
    // (so a key given twice collects both lists, and a bare key keeps what it has or gets an empty
    // list). False on the first token whose key or list cannot be read; what was read before it
    // stays, including that token's key and any of its values read before the fault. Never throws or
    // logs.
    bool deserialize(std::string const& text);

    bool hasKey(UString const& key) const;
    // The key's list; no value when the key is absent. The reference stays valid while the entry is
    // neither removed nor changed.
    boost::optional<SerializableStringVector const&> try_find(UString const& key) const;
    // The key's value when its list holds exactly one value (an empty value counts); no value when the
    // key is absent or its list holds no value or several.
    boost::optional<UString const&> try_find_single_value(UString const& key) const;
};

} // namespace dvr
