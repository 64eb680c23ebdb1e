// The XML documents the live view page hands the browser when it opens: the localised texts of the
// page's time controls and the live menu.
#pragma once

#include "text/ustring.h"
#include "web/ui/http_xml.h"

#include <vector>

namespace httpXml {

// The 13 layouts the live page offers, as rows by columns: 1 by 1, then 2, 3 and 4 rows each with 1
// to 4 columns.
std::vector<Layout> liveLayouts();

// The live menu for the calling thread's login (getLiveMenu) as UTF-8 text with its XML declaration.
dvr::UString liveMenuText(std::vector<Layout> const& layouts, bool rtspAvailable);

} // namespace httpXml

namespace dvr {

// <localizations done_ previous_ next_ live_ ocat_> with <datetime time_ hour_ minute_ second_>,
// which holds <days> (day0 to day6 from Sunday, each "full" and "short") and <months> (month0 to
// month11): the translated texts and the current locale's names.
UString liveLocalizations();

} // namespace dvr
