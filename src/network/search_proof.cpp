// The datagrams of the LAN search for recorders and their XTEA proof.
#include "network/search_proof.h"

#include "network/parameter_escaping.h"
#include "text/string_tools.h"

#include <wx/intl.h>

#include <botan/xtea.h>

#include <array>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view queryWord = "DVRSEARCH";
constexpr std::string_view placeholder = "%08X";

void storeBigEndian(std::uint32_t word, std::uint8_t* bytes)
{
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>(word);
}

std::uint32_t loadBigEndian(std::uint8_t const* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

dvr::SearchBlock runXtea(dvr::SearchBlock block, dvr::SearchKey const& key, bool encipher)
{
    std::array<std::uint8_t, 16> keyBytes{};
    for (std::size_t i = 0; i < key.size(); ++i)
        storeBigEndian(key[i], keyBytes.data() + 4 * i);
    std::array<std::uint8_t, 8> bytes{};
    storeBigEndian(block.first, bytes.data());
    storeBigEndian(block.second, bytes.data() + 4);

    Botan::XTEA cipher;
    cipher.set_key(keyBytes.data(), keyBytes.size());
    if (encipher)
        cipher.encrypt(bytes.data());
    else
        cipher.decrypt(bytes.data());
    return {loadBigEndian(bytes.data()), loadBigEndian(bytes.data() + 4)};
}

std::string hex8(std::uint32_t value)
{
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%08X", static_cast<unsigned>(value));
    return text.data();
}

// A reader over a datagram's text with the field rules of the search datagrams.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : m_text(text) {}

    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    bool word(std::string_view expected)
    {
        skipSpace();
        if (m_text.substr(m_pos, expected.size()) != expected)
            return false;
        m_pos += expected.size();
        return true;
    }

    // One to 8 hexadecimal digits (either case), not followed by a further digit.
    std::optional<std::uint32_t> hex()
    {
        skipSpace();
        std::uint32_t value = 0;
        char const* const first = m_text.data() + m_pos;
        auto const [end, error] = std::from_chars(first, m_text.data() + m_text.size(), value, 16);
        if (error != std::errc() || end - first > 8)
            return std::nullopt;
        m_pos += static_cast<std::size_t>(end - first);
        return value;
    }

    // Decimal digits, with a leading "-" for a negative number, whose value fits a signed 32-bit number.
    std::optional<std::int32_t> decimal()
    {
        skipSpace();
        std::int32_t value = 0;
        char const* const first = m_text.data() + m_pos;
        auto const [end, error] = std::from_chars(first, m_text.data() + m_text.size(), value);
        if (error != std::errc())
            return std::nullopt;
        m_pos += static_cast<std::size_t>(end - first);
        return value;
    }

private:
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// The escaped name from the text after "is", trimmed at both ends. A name that ends in a space is
// escaped to end in a backslash and a space, followed by the answer's closing space: trimming takes
// both spaces, so the escaped one is put back behind a backslash that an odd run of backslashes
// leaves unpaired.
std::string nameOfAnswer(std::string const& rest)
{
    std::string name = st::trim(rest);
    std::size_t const end = rest.find(name) + name.size();
    std::size_t backslashes = 0;
    while (backslashes < name.size() && name[name.size() - 1 - backslashes] == '\\')
        ++backslashes;
    if (backslashes % 2 == 1 && end < rest.size() && rest[end] == ' ')
        name += ' ';
    return name;
}

} // namespace

namespace dvr {

SearchBlock searchEncipher(SearchBlock block, SearchKey const& key)
{
    return runXtea(block, key, true);
}

SearchBlock searchDecipher(SearchBlock block, SearchKey const& key)
{
    return runXtea(block, key, false);
}

std::string searchQuery(SearchBlock challenge)
{
    return std::string(queryWord) + " " + hex8(challenge.first) + " " + hex8(challenge.second);
}

std::optional<SearchBlock> parseSearchQuery(std::string_view text)
{
    if (text.substr(0, queryWord.size()) != queryWord)
        return std::nullopt;
    FieldReader reader(text.substr(queryWord.size()));
    std::optional<std::uint32_t> const first = reader.hex();
    if (!first)
        return std::nullopt;
    std::optional<std::uint32_t> const second = reader.hex();
    if (!second)
        return std::nullopt;
    return SearchBlock{*first, *second};
}

std::string searchAnswerTemplate(std::uint32_t serial, wxString const& name, std::int32_t port)
{
    wxString const shown = name.empty() ? wxGetTranslation("Recorder") : name;
    std::string const escaped = parameterToString(shown).utf8_string();
    return "DVR " + hex8(serial) + " %08X %08X %08X %08X at " + std::to_string(port) + " is " + escaped + " ";
}

std::string fillSearchAnswer(std::string const& answerTemplate, SearchBlock challenge, SearchBlock proof)
{
    std::array<std::uint32_t, 4> const values = {challenge.first, challenge.second, proof.first, proof.second};
    std::string answer;
    answer.reserve(answerTemplate.size() + 16);
    std::size_t filled = 0;
    std::size_t pos = 0;
    while (pos < answerTemplate.size()) {
        if (filled < values.size() && std::string_view(answerTemplate).substr(pos, placeholder.size()) == placeholder) {
            answer += hex8(values[filled++]);
            pos += placeholder.size();
        } else {
            answer += answerTemplate[pos++];
        }
    }
    return answer;
}

std::optional<std::string> answerSearchQuery(std::string_view query, std::string const& answerTemplate,
                                             SearchKey const& key)
{
    std::optional<SearchBlock> const challenge = parseSearchQuery(query);
    if (!challenge)
        return std::nullopt;
    return fillSearchAnswer(answerTemplate, *challenge, searchEncipher(*challenge, key));
}

std::optional<SearchAnswer> parseSearchAnswer(std::string_view text)
{
    constexpr std::string_view answerWord = "DVR";
    if (text.substr(0, answerWord.size()) != answerWord)
        return std::nullopt;
    FieldReader reader(text.substr(answerWord.size()));
    SearchAnswer answer;
    std::array<std::uint32_t*, 5> const numbers = {&answer.serial, &answer.challenge.first, &answer.challenge.second,
                                                   &answer.proof.first, &answer.proof.second};
    for (std::uint32_t* number : numbers) {
        std::optional<std::uint32_t> const value = reader.hex();
        if (!value)
            return std::nullopt;
        *number = *value;
    }
    if (!reader.word("at"))
        return std::nullopt;
    std::optional<std::int32_t> const port = reader.decimal();
    if (!port || !reader.word("is"))
        return std::nullopt;
    answer.port = *port;
    answer.name = nameOfAnswer(st::afterFirst(std::string(text), 's'));
    return answer;
}

bool answerProvesChallenge(SearchAnswer const& answer, SearchBlock challenge, SearchKey const& key)
{
    return answer.challenge == challenge && answer.proof == searchEncipher(challenge, key);
}

} // namespace dvr
