// Percent encoding: the one text escaping of stored settings, parameter strings and URL texts.
#pragma once

#include <boost/optional/optional.hpp>

#include <iosfwd>
#include <string>

namespace dvr {

// Writes the percent-encoded form of `text`, read up to its first zero byte, onto `out`.
// Digits, ASCII letters, ! ' ( ) * - . _ and the byte 0x7F pass unchanged; every other byte becomes
// "%" and two lower-case hexadecimal digits ("%20", "%c3%a4"). The stream's formatting state (flags,
// width, fill) is the same afterwards as before. An empty text writes nothing.
void urlEncode(char const* text, std::ostream& out);

// The same percent-encoded form as a string; the empty text gives the empty string.
std::string urlEncode(char const* text);

// Decodes a percent-encoded text, read up to its first zero byte. Each escape is "%" and exactly two
// hexadecimal digits of either case and may give any byte, also zero. Gives no value when a byte
// that the encoder escapes stands raw (a space, "+", "~", "=", a control byte, any byte from 0x80
// up) or when a "%" is not followed by two hexadecimal digits; there is no partial result. The empty
// text decodes to the empty string. One call decodes one level: "%2520" gives "%20".
boost::optional<std::string> urlDecode(std::string const& text);

// The value of one hexadecimal digit of either case, or -1 for any other byte.
int hexDigitValue(unsigned char c);

} // namespace dvr
