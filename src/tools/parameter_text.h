// Pieces shared by the readers of the two parameter-string forms.
#pragma once

#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <cstring>
#include <string>

namespace dvr::parameter_text {

// The six bytes that separate entries: space, tab, line feed, vertical tab, form feed, carriage return.
inline bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text of count percent-encoded bytes of text from pos; no value when they are not valid
// percent-encoded UTF-8. A raw zero byte is refused like any other byte the encoder escapes (the
// decoder alone would stop there and drop the rest).
inline boost::optional<UString> decode(std::string const& text, std::size_t pos, std::size_t count)
{
    if (count != 0 && std::memchr(text.data() + pos, 0, count) != nullptr)
        return boost::none;
    return UString::tryFromURL(text.substr(pos, count));
}

} // namespace dvr::parameter_text
