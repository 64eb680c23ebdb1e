// The about page items.
#include "app/about.h"

#include "app/app_base.h"
#include "app/brand_names.h"
#include "app/build_info.h"
#include "text/message_text.h"
#include "tools/brand.h"

#include <sqlite3.h>
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/utils.h>
#include <wx/version.h>

#include <cmath>

namespace about {

namespace {

// Builds the about page as a flat vector of items whose order is the order on the page. A caller
// gets a snapshot: start time, uptime, versions and credits are worked out during the call and
// nothing is cached here. Labels go through this helper to the active message catalogue, so the
// locale must be set up first for them to come out translated, while the library notices bypass
// it.
dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

// Serves as the lookup key into the catalogue, so any change to this text, even a line break,
// orphans the existing translations of it.
constexpr char creditsEntry[] =
    "*** TRANSLATOR CREDITS ***\n*** NOTE: DO NOT TRANSLATE THIS DIRECTLY ***\nIf you wish to be credited for "
    "this translation in the About dialog, please\nenter your credits here as the translation. (E.g. your "
    "company's name.)\n\nLeave empty or translate as 'X' if you do not wish to be credited.";

// Shown word for word in every language, since these lines are never passed to tr.
constexpr char const* libraryNotices[] = {
    "[T]his software is based in part on the work of the Independent JPEG Group",
    "This product utilizes the libpng library.",
    "Portions of this software are copyright (C) The FreeType Project (www.freetype.org). All rights reserved.",
    "This product utilizes the libcurl library, Copyright (C) Daniel Stenberg, <daniel@haxx.se>, and many "
    "contributors.",
    "This product utilizes the KISS FFT library, Copyright (c) 2003-2010 Mark Borgerding. All rights reserved.",
    "This product utilizes the UnitTest++ library, Copyright (c) 2006 Noel Llopis and Charles Nicholson.",
    "This product utilizes the QR Code generator library, Copyright (c) Project Nayuki.",
    "This product utilizes some components that are licensed under the LGPL license.",
};

} // namespace

// Example: 93784 seconds give 1 day, 26 % 24 = 2 hours and 1563 % 60 = 3 minutes, so "Uptime: 1d
// 02:03". A translation must keep the three placeholders in this order and with these types, an
// int followed by two longs.
dvr::UString uptimeText(std::time_t start, std::time_t now)
{
    long const seconds = static_cast<long>(std::trunc(std::difftime(now, start)));
    int const days = static_cast<int>(seconds / 86400);
    long const hours = (seconds / 3600) % 24;
    long const minutes = (seconds / 60) % 60;
    return dvr::UString::format(tr("Uptime: %dd %02ld:%02ld"), days, hours, minutes);
}

std::optional<dvr::UString> getTranslatorCredits()
{
    wxString const translated = wxGetTranslation(creditsEntry);
    // wxGetTranslation hands back the key itself when the catalogue has no entry, so equality
    // means untranslated. The length test also drops the "X" by which a translator declines.
    if (translated == creditsEntry || translated.length() < 4)
        return std::nullopt;
    return dvr::UString::format("%s %s", tr("Translation:"), translated);
}

std::vector<AboutItem> aboutDialogItems(bool webPage)
{
    std::vector<AboutItem> items;
    // Only the start time and uptime lines pass an id; the others leave it empty.
    auto const text = [&items](dvr::UString const& line, dvr::UString const& id = {}) {
        items.emplace_back(AboutItemType::Text, line, dvr::UString(), id);
    };
    auto const lineBreak = [&items] {
        items.emplace_back(AboutItemType::LineBreak, dvr::UString(), dvr::UString(), dvr::UString());
    };

    dvr::UString const product = getProductName();
    items.emplace_back(AboutItemType::Title, dvr::UString::format(tr("About %s"), product), dvr::UString(),
                       dvr::UString());
    text(product);
    text(dvr::UString::fromWX(getVersionText()));
    // The word size of this very build, not of the platform the product was first made for.
    text(tr(static_cast<char const*>(dvr::wordSizeText().utf8_str())));
    lineBreak();
    dvr::UString const reseller = getResellerHomeSite();
    // Without a reseller the line is left out entirely, whereas the product homepage line is
    // unconditional.
    if (!reseller.empty())
        text(dvr::UString::format(tr("Reseller homepage: %s"), reseller));
    text(dvr::UString::format(tr("Product homepage: %s"), getProductHomeSite()));
    lineBreak();
    wxDateTime const started(static_cast<time_t>(getStartTimestamp()));
    text(dvr::UString::format(tr("Started: %s"), started.Format("%c")), "started");
    text(uptimeText(getStartTimestamp(), std::time(nullptr)), "uptime");
    lineBreak();
    text(dvr::UString::format(tr("Build: %s"), dvr::buildIdentifier()));
    text(dvr::UString::format(tr("Compiled: %s %s"), dvr::compileDate(), dvr::compileTime()));
    lineBreak();
    text(dvr::UString::fromWX(wxVERSION_STRING));
    // Asks the SQLite library in use at run time, while wxVERSION_STRING above is fixed when this
    // file is compiled.
    text(dvr::UString::format("SQLite %s", sqlite3_libversion()));
    text(dvr::UString::fromWX(wxGetOsDescription()));
    // The line break belongs to the credits, so a page without them doesn't get two breaks in a
    // row.
    if (std::optional<dvr::UString> const credits = getTranslatorCredits()) {
        lineBreak();
        text(*credits);
    }
    lineBreak();
    for (char const* notice : libraryNotices)
        text(dvr::UString::fromUTF8(notice));
    lineBreak();
    if (webPage) {
        items.emplace_back(AboutItemType::Link, tr("Full license texts"), "/Licences.pdf", dvr::UString());
        items.emplace_back(AboutItemType::Link, tr("End-user license agreement"), "/EULA.pdf", dvr::UString());
    } else {
        // Each menu label is translated on its own, so the path reads as the menu does in the
        // user's language; the ampersands that mark keyboard shortcuts in such labels are then
        // taken out of the joined text.
        dvr::UString const menuPath = st::stripAmpersand(
            dvr::UString::format("%s > %s > %s", tr("&Help"), tr("&About..."), tr("&License texts...")));
        text(dvr::UString::format(tr("For complete license information, please see %s"), menuPath));
    }
    return items;
}

} // namespace about
