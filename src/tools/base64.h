// Base64 (standard alphabet, "=" padding) and the credentials text of HTTP Basic authentication.
#pragma once

#include <string>

namespace dvr {

// The base64 text of `size` bytes at `data`: four characters per group of three bytes, the last
// group padded with "=" or "==", no line breaks. Size 0 gives the empty string (`data` may then be
// null).
std::string base64encode(void const* data, unsigned size);

// Decodes the NUL-terminated base64 `text` into `out`, never writing at or beyond `out` + `outSize`.
// Decoding ends at the first "=" or at the end of the text, so padding may be missing and anything
// after the first "=" is ignored. When the buffer fills up, decoding stops there and still succeeds.
// Returns true when decoded (possibly cut short by a full buffer); `outLength`, when given, then
// receives the number of complete bytes written. Returns false at the first character outside the
// alphabet (white space, line breaks, "-", "_", bytes from 0x80 up); `outLength` is then 0, and the
// bytes decoded before it, a partly assembled last byte included, stay in `out`. A null `text`
// counts as the empty text.
bool base64decode(char const* text, void* out, unsigned outSize, unsigned* outLength);

// The HTTP Basic credentials: base64 of `user`, ":" and `password`. Carries no scheme name; the
// caller puts "Basic " in front.
std::string generateAuthString(std::string const& user, std::string const& password);

} // namespace dvr
