// Plate comparison, plain or transliterating.
#include "plates/plate_compare.h"

#include <string>

// Answers plate searches by looking for the searched text's UTF-8 bytes within the plate's, after
// folding both sides when the flag is set.
bool g_anprTransliterate = false;

namespace {

std::string transliterate(std::string text)
{
    // Bytes of multi-byte characters lie outside a to z and stay unchanged.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

bool plateCompare(dvr::UString const& plate, dvr::UString const& search)
{
    if (g_anprTransliterate)
        return transliterate(plate.getUTF8()).find(transliterate(search.getUTF8())) != std::string::npos;
    return plate.getUTF8().find(search.getUTF8()) != std::string::npos;
}
