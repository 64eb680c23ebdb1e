// A translation catalogue built in memory for tests.
#include "translation_fixture.h"

#include <wx/arrstr.h>
#include <wx/translation.h>

#include <cstdint>
#include <utility>

namespace dvr::testing {

namespace {

// Builds a message catalogue as bytes in memory and installs it in the framework, so that tests
// can translate without catalogue files. The InstalledCatalogue constructor turns its entries into
// key and text pairs, buildCatalogue lays them out in the binary format, and MemoryCatalogueLoader
// hands the bytes over when AddCatalog asks for them. The loader answers just for this domain and
// the language below, so the constructor has to use the same two constants.
char const kCatalogueDomain[] = "vorelt-test";
char const kCatalogueLanguage[] = "xx";

// Writes the lowest byte first whatever the byte order of the machine: 28 becomes 1C 00 00 00.
void putCatalogueWord(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The binary catalogue format: a header, a table of keys, a table of texts (length and offset of each,
// little-endian), then the NUL-terminated strings themselves.
std::string buildCatalogue(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    std::uint32_t const count = static_cast<std::uint32_t>(pairs.size());
    std::uint32_t const headerSize = 28;
    std::uint32_t const keyTable = headerSize;
    // A table row is two words, 8 bytes. With 2 pairs the keys' table starts at 28, the texts'
    // table at 44 and the strings at 60.
    std::uint32_t const textTable = keyTable + 8 * count;
    std::uint32_t offset = textTable + 8 * count;

    std::string strings;
    std::string keys;
    std::string texts;
    for (auto const& [key, text] : pairs) {
        putCatalogueWord(keys, static_cast<std::uint32_t>(key.size()));
        // Offsets count from the start of the catalogue, and this one must be taken before the key
        // is appended. The length leaves out the closing NUL.
        putCatalogueWord(keys, offset + static_cast<std::uint32_t>(strings.size()));
        strings += key;
        strings += '\0';
    }
    // A second pass, because the texts lie behind all the keys and strings must already hold those
    // for the offsets to be right.
    for (auto const& [key, text] : pairs) {
        putCatalogueWord(texts, static_cast<std::uint32_t>(text.size()));
        putCatalogueWord(texts, offset + static_cast<std::uint32_t>(strings.size()));
        strings += text;
        strings += '\0';
    }
    std::string out;
    // These seven words fill exactly the 28 bytes of headerSize, on which the offsets rest.
    putCatalogueWord(out, 0x950412de);
    putCatalogueWord(out, 0);
    putCatalogueWord(out, count);
    putCatalogueWord(out, keyTable);
    putCatalogueWord(out, textTable);
    putCatalogueWord(out, 0);
    putCatalogueWord(out, offset);
    return out + keys + texts + strings;
}

class MemoryCatalogueLoader : public wxTranslationsLoader
{
public:
    explicit MemoryCatalogueLoader(std::string data) : data_(std::move(data)) {}

    wxMsgCatalog* LoadCatalog(wxString const& domain, wxString const& language) override
    {
        if (domain != kCatalogueDomain || language != kCatalogueLanguage)
            return nullptr;
        // The buffer is a view into data_ and owns nothing, so the loader has to live as long as
        // the catalogue reads from it. The size is passed because the data is full of NUL bytes.
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(data_.data(), data_.size()), domain);
    }

    wxArrayString GetAvailableTranslations(wxString const& domain) const override
    {
        wxArrayString languages;
        if (domain == kCatalogueDomain)
            languages.Add(kCatalogueLanguage);
        return languages;
    }

private:
    std::string data_;
};

} // namespace

InstalledCatalogue::InstalledCatalogue(std::vector<CatalogueEntry> const& entries, int pluralCount,
                                       std::string const& pluralRule)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // The entry with the empty key is the catalogue's header, from which the framework learns the
    // character set and the plural rule.
    pairs.emplace_back("", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=" +
                               std::to_string(pluralCount) + "; plural=" + pluralRule + ";\n");
    for (auto const& entry : entries) {
        std::string key = entry.key;
        // Both keys form one string with a NUL between them. A "\0" literal would append nothing,
        // hence the string of one character.
        if (!entry.plural.empty())
            key += std::string(1, '\0') + entry.plural;
        std::string text;
        for (size_t i = 0; i < entry.forms.size(); ++i) {
            // The forms are parted by NUL bytes and stand in the order of the numbers that the
            // plural rule yields.
            if (i > 0)
                text += '\0';
            text += entry.forms[i];
        }
        pairs.emplace_back(key, text);
    }

    // Nothing here is deleted by hand: the loader belongs to the translations object, and that
    // object belongs to the framework after Set. The language must be set before AddCatalog, which
    // looks the catalogue up by it.
    auto* translations = new wxTranslations;
    translations->SetLoader(new MemoryCatalogueLoader(buildCatalogue(pairs)));
    translations->SetLanguage(kCatalogueLanguage);
    wxTranslations::Set(translations);
    loaded_ = translations->AddCatalog(kCatalogueDomain);
}

InstalledCatalogue::~InstalledCatalogue()
{
    // Deletes the installed object along with its loader and catalogue. Translations that were set
    // before the fixture are not brought back.
    wxTranslations::Set(nullptr);
}

} // namespace dvr::testing
