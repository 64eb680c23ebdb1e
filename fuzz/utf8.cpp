// Fuzzes UTF-8 validation and the construction of texts from outside bytes: the two validators must
// agree, a text is made exactly from valid bytes, and each of its other forms (code points, wide
// text, percent-encoding, the framework's string) must lead back to the same bytes.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "text/ustring.h"
#include "text/utf8.h"

#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string withoutMark(std::string const& bytes)
{
    return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    std::size_t const untilNul = std::strlen(bytes.c_str());
    std::size_t const invalid = dvr::findInvalidUTF8(bytes);

    // The NUL-ended validator sees the bytes before the first NUL.
    std::size_t const invalidBeforeNul = dvr::findInvalidUTF8(bytes.substr(0, untilNul));
    char const* const found = utf8_check(bytes.c_str());
    FUZZ_CHECK(found == nullptr ? invalidBeforeNul == std::string::npos
                                : static_cast<std::size_t>(found - bytes.c_str()) == invalidBeforeNul);
    char const* const foundCounted = utf8_check(bytes.data(), static_cast<unsigned>(size));
    FUZZ_CHECK(foundCounted == found);
    FUZZ_CHECK(invalid == std::string::npos || invalid < size);

    boost::optional<dvr::UString> const text = dvr::UString::tryFromUTF8(bytes);
    FUZZ_CHECK(text.has_value() == (invalid == std::string::npos));
    dvr::UString const lenient = dvr::UString::fromUTF8(bytes);
    FUZZ_CHECK(lenient.getUTF8() == (text ? text->getUTF8() : std::string()));
    (void)dvr::UString::fromLegacy(bytes).getUTF8();
    (void)dvr::UString::fromASCII(bytes);
    if (!text)
        return 0;
    // A text drops a leading byte-order mark, every time one is made.
    std::string const kept = withoutMark(bytes);
    FUZZ_CHECK(text->getUTF8() == kept);

    // The other forms stop at the first NUL; a text made from them drops a mark again.
    std::string const beforeNul = kept.substr(0, std::strlen(kept.c_str()));
    std::string const head = withoutMark(beforeNul);
    std::wstring const& wide = text->getWStr();
    FUZZ_CHECK(dvr::UString::fromWStr(wide).getUTF8() == head);
    std::vector<long> const points = ucs4_values_from_string(beforeNul);
    FUZZ_CHECK(points.size() == wide.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        FUZZ_CHECK(points[i] == static_cast<long>(wide[i]));

    boost::optional<dvr::UString> const fromUrl = dvr::UString::tryFromURL(text->getURL());
    FUZZ_CHECK(fromUrl && fromUrl->getUTF8() == head);
    FUZZ_CHECK(dvr::UString::fromWX(text->getWX()).getUTF8() == head);
    return 0;
}
