// A translation catalogue built in memory for tests, installed as the process's translations while the
// fixture lives.
#pragma once

#include <string>
#include <vector>

namespace dvr::testing {

// One catalogue entry. For a plural entry, plural is the English plural key and forms holds one text per
// plural form of the catalogue's language; for a single text, plural is empty and forms holds one text.
struct CatalogueEntry {
    std::string key;
    std::string plural;
    std::vector<std::string> forms;
};

// Installs a catalogue with these entries and plural rule (the expression after "plural=") as the
// process-wide translations; the destructor removes every translation again. One at a time.
class InstalledCatalogue
{
public:
    InstalledCatalogue(std::vector<CatalogueEntry> const& entries, int pluralCount, std::string const& pluralRule);
    ~InstalledCatalogue();
    InstalledCatalogue(InstalledCatalogue const&) = delete;
    InstalledCatalogue& operator=(InstalledCatalogue const&) = delete;

    // False when the framework refused the catalogue.
    bool isLoaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

} // namespace dvr::testing
