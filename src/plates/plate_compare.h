// plateCompare: whether a licence plate matches a searched plate text.
#pragma once

#include "text/ustring.h"

// Whether plates are compared by transliterating search (true) or by plain substring search (false).
// Mirrors the global setting "anprtransliterate"; written by the global command handling, read by
// plate matching on any thread without a lock. False at load.
extern bool g_anprTransliterate;

// Whether the plate contains the searched text. With g_anprTransliterate both are transliterated first
// (letters compared without case); otherwise the search is a plain substring search of the bytes. An
// empty search text matches every plate.
//
// FIXME: licence-plate recognition brings the full transliteration of national alphabets and the
// tolerance of missing letters; until then transliteration only folds ASCII letters to upper case.
bool plateCompare(dvr::UString const& plate, dvr::UString const& search);
