// The process locale and the message catalogues, and the small language module of the user
// interfaces: the current language, native language names, the installed languages.
#pragma once

#include "text/ustring.h"

#include <vector>

class wxLocale;

// The current framework locale object or null; replaced by the "language" verb, destroyed at
// shut-down. Main thread.
extern wxLocale* g_dvrLocale;
// The selected language (the framework's language enumeration); wxLANGUAGE_ENGLISH before start-up,
// wxLANGUAGE_DEFAULT (the system's) after it, and what the "language" verb set afterwards.
extern int g_selectedLocale;
// Whether a user chose the language with the "language" verb; false at every start.
extern bool g_languageExplicitlySelectedByUser;

// One installed language: its name in itself and the framework's language number (wxLANGUAGE_DEFAULT
// for the system's own language).
struct dvrLangEntry {
    dvr::UString name;
    int language = 0;
};

// Sets the process locale and loads the catalogues "wxstd", "mervica" and "main" (from the folder
// "#/../languages") for the user's best-matching language; without a "main" catalogue for it, the
// process runs with English (United States) and no catalogue of the recorder. Afterwards the C
// library's character type is UTF-8 whatever the environment says (C.UTF-8 when the environment's
// locale is not UTF-8), so text conversions never lose characters. Always true. Main thread, once.
bool setupLocale();

// Replaces the locale object by one for language (a framework language number), with the same
// catalogue folder and the catalogues "wxstd", "mervica" and "main"; the character type stays UTF-8.
void selectLanguage(int language);

// Deletes the locale object. Shut-down.
void destroyLocale();

// The language number of the current locale object (the detected system language for the system
// default); wxLANGUAGE_DEFAULT before setupLocale.
int getCurrentLanguageIdent();

// The languages with an installed "main" catalogue, plus English: each two-letter language code once
// (the part of the framework's canonical name before "_"; languages with longer codes are left out),
// with the lowest language number that gives it, in increasing number order.
std::vector<dvrLangEntry> getAvailableLanguages();

namespace dvr {

// The name of the language with the ISO 639-1 code in the language itself ("fi" gives "suomi"); the
// code unchanged when the table does not hold it (case-sensitive).
UString findNativeName(UString const& code);

// Makes the C library's character type UTF-8: kept when it is, else "C.UTF-8". Answers whether the
// character type is UTF-8 afterwards.
bool ensureUtf8CharacterType();

} // namespace dvr
