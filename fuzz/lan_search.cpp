// Fuzzes the datagrams of the LAN search for recorders, both sides: a query as an answering
// recorder reads it, an answer as the searching recorder reads it (with its name unescaped as the
// found device gets it), and the escaping of a recorder name into the answer. What is read must be
// written back by the same module into a datagram that reads to the same fields and name.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "network/lan_search_settings.h"
#include "network/parameter_escaping.h"
#include "network/search_proof.h"
#include "text/ustring.h"
#include "text/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

dvr::SearchKey const key = dvr::LanSearchSettings::defaultSearchKey;

bool isBlank(wxUniChar c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void fuzzQuery(std::string const& datagram)
{
    // The answering side reads the datagram up to its first zero byte.
    std::string_view const query(datagram.c_str(), strnlen(datagram.c_str(), datagram.size()));
    std::optional<dvr::SearchBlock> const challenge = dvr::parseSearchQuery(query);
    std::string const answerTemplate = dvr::searchAnswerTemplate(7, "Front door", 6000);
    std::optional<std::string> const answer = dvr::answerSearchQuery(query, answerTemplate, key);
    FUZZ_CHECK(answer.has_value() == challenge.has_value());
    if (!challenge)
        return;
    FUZZ_CHECK(dvr::parseSearchQuery(dvr::searchQuery(*challenge)) == challenge);
    std::optional<dvr::SearchAnswer> const read = dvr::parseSearchAnswer(*answer);
    FUZZ_CHECK(read && dvr::answerProvesChallenge(*read, *challenge, key));
}

void fuzzAnswer(std::string const& datagram)
{
    // The searching side reads the datagram as a text, so up to its first zero byte.
    std::string const text = datagram.c_str();
    std::optional<dvr::SearchAnswer> const answer = dvr::parseSearchAnswer(text);
    if (!answer)
        return;
    wxString name;
    if (utf8_check(answer->name.c_str()) == nullptr)
        name = stringToParameter(wxString::FromUTF8(answer->name));
    (void)dvr::UString::fromWX(name);
    if (name.empty())
        return;

    std::string const again =
        dvr::fillSearchAnswer(dvr::searchAnswerTemplate(answer->serial, name, answer->port), answer->challenge,
                              answer->proof);
    std::optional<dvr::SearchAnswer> const back = dvr::parseSearchAnswer(again);
    FUZZ_CHECK(back);
    FUZZ_CHECK(back->serial == answer->serial && back->challenge == answer->challenge &&
               back->proof == answer->proof && back->port == answer->port);
    // The escaping drops carriage returns.
    wxString plain = name;
    plain.Replace("\r", "");
    FUZZ_CHECK(plain.empty() || stringToParameter(wxString::FromUTF8(back->name)) == plain);
}

void fuzzName(std::string const& bytes)
{
    if (utf8_check(bytes.c_str()) != nullptr)
        return;
    wxString const name = wxString::FromUTF8(bytes.c_str());
    wxString plain = name;
    plain.Replace("\r", "");
    FUZZ_CHECK(stringToParameter(parameterToString(name)) == plain);

    // Blanks other than the space are sent unescaped, so the reader's trimming takes them off the
    // ends; any other name must arrive whole.
    if (plain.empty() || (isBlank(plain[0]) && plain[0] != ' ') ||
        (isBlank(plain[plain.length() - 1]) && plain[plain.length() - 1] != ' '))
        return;
    std::string const answer =
        dvr::fillSearchAnswer(dvr::searchAnswerTemplate(0x12345678, name, 6000), {1, 2}, {3, 4});
    std::optional<dvr::SearchAnswer> const read = dvr::parseSearchAnswer(answer);
    FUZZ_CHECK(read && read->serial == 0x12345678 && read->port == 6000);
    FUZZ_CHECK(stringToParameter(wxString::FromUTF8(read->name)) == plain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // The datagram is what the search reads into its buffer; the same bytes stand for a name too.
    std::string const datagram(reinterpret_cast<char const*>(data), size);
    fuzzQuery(datagram);
    fuzzAnswer(datagram);
    fuzzName(datagram);
    return 0;
}
