// The about page's content as a flat list of items: title, lines of text, line breaks and links.
#pragma once

#include "text/ustring.h"
#include "windows/system_window_services.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

namespace about {

// The about page as it stands at the call: product, version and word size, home pages, start time
// and uptime, build, framework, SQLite and system versions, translator credits, library notices and
// either links to the licence documents (webPage true) or a sentence naming the Help menu path.
std::vector<AboutItem> aboutDialogItems(bool webPage);

// The credit line of the active catalogue's translator ("Translation:" and the line); nothing when
// the catalogue has no translation of the credits entry or one of fewer than four characters.
std::optional<dvr::UString> getTranslatorCredits();

// The uptime line "Uptime: %dd %02ld:%02ld" (translated) for the time from start to now: whole
// days, hours and minutes; seconds are not shown.
dvr::UString uptimeText(std::time_t start, std::time_t now);

} // namespace about
