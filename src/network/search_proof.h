// The LAN search for recorders on the wire: the query a searcher broadcasts, the answer a recorder
// sends back, and the XTEA proof in the answer. The searching and the answering side both build and
// read their datagrams here, so they cannot drift apart.
//
// Query: "DVRSEARCH %08X %08X" with the two challenge numbers (27 bytes, no terminating byte).
// Answer: "DVR", the answering recorder's serial number, the two challenge numbers, the two halves of
// their XTEA encipherment under the search key (each a space and 8 upper-case hexadecimal digits),
// " at ", its recorder protocol port in decimal, " is ", its name escaped as one parameter word, and
// one space.
#pragma once

#include "network/lan_search_settings.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dvr {

// A 64-bit XTEA block as its two 32-bit halves, first half first.
struct SearchBlock {
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    bool operator==(SearchBlock const&) const = default;
};

// The block enciphered (deciphered) with XTEA, 32 cycles, under the key; the halves and the key
// words are the big-endian words of the cipher's byte form. Any thread.
SearchBlock searchEncipher(SearchBlock block, SearchKey const& key);
SearchBlock searchDecipher(SearchBlock block, SearchKey const& key);

// The query text for the challenge.
std::string searchQuery(SearchBlock challenge);

// The challenge of a query: the text starts with "DVRSEARCH" followed by two hexadecimal numbers of
// one to 8 digits (white space before each); anything after them is not looked at. Nothing when the
// text is no query.
std::optional<SearchBlock> parseSearchQuery(std::string_view text);

// The answer template of a recorder: the answer with the four placeholders "%08X" standing for the
// challenge and the proof. An empty name is sent as the translated "Recorder". The serial number is
// written as its unsigned 32-bit value.
std::string searchAnswerTemplate(std::uint32_t serial, wxString const& name, std::int32_t port);

// The template with its first four "%08X" filled, in order, with the challenge halves and the proof
// halves as 8 upper-case hexadecimal digits; every other byte stays as it is. Placeholders missing
// from the template are simply not filled.
std::string fillSearchAnswer(std::string const& answerTemplate, SearchBlock challenge, SearchBlock proof);

// The answering side: the filled answer to a query text under the key, or nothing when the text is
// no query.
std::optional<std::string> answerSearchQuery(std::string_view query, std::string const& answerTemplate,
                                             SearchKey const& key);

// An answer as the searcher reads it.
struct SearchAnswer {
    std::uint32_t serial = 0;
    SearchBlock challenge; // echoed
    SearchBlock proof;
    std::int32_t port = 0;
    // The escaped name: everything after the first lower-case "s" (the one of "is"), trimmed at both
    // ends, except that a space escaped by the name's last backslash stays (a name that ends in a
    // space). Still escaped and not checked for UTF-8.
    std::string name;
};

// Reads an answer: "DVR", five hexadecimal numbers of one to 8 digits, "at", a decimal port that fits
// 32 bits, "is", then the name; white space (any amount, also none) may stand before every field, as
// the answers of every recorder version have it. Nothing when a part is missing or malformed.
std::optional<SearchAnswer> parseSearchAnswer(std::string_view text);

// Whether the answer echoes the challenge and carries its encipherment under the key.
bool answerProvesChallenge(SearchAnswer const& answer, SearchBlock challenge, SearchKey const& key);

} // namespace dvr
