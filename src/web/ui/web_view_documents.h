// The XML documents the live view page hands the browser when it opens: the localised texts of the
// page's time controls and the live menu.
#pragma once

#include "text/ustring.h"

#include <utility>
#include <vector>

namespace httpXml {

// A grid layout of the live page: columns and rows.
using Layout = std::pair<int, int>;

// The live menu: <livemenu> with one <layout columns= rows=> per layout (the first one with
// selected="true"), then <picturemodes> with the modes the browser may ask pictures in, "jpeg"
// always and "rtsp" only when rtsp is true. UTF-8 text with its XML declaration.
dvr::UString getLiveMenu(std::vector<Layout> const& layouts, bool rtsp);

// The 13 layouts the live page offers: 1 x 1, then a x b for a = 2, 3, 4 and b = 1 to 4.
std::vector<Layout> liveLayouts();

} // namespace httpXml

namespace dvr {

// <localizations done_ previous_ next_ live_ ocat_> with <datetime time_ hour_ minute_ second_>,
// which holds <days> (day0 to day6 from Sunday, each "full" and "short") and <months> (month0 to
// month11): the translated texts and the current locale's names.
UString liveLocalizations();

} // namespace dvr
