// The simple parameter string: a set of key and value texts written as "key=value" entries.
#pragma once

#include "text/ustring.h"

#include <map>
#include <string>

namespace dvr {

// Writes the entries in key order, each as the percent-encoded key, "=" and the percent-encoded
// value ("=" also before an empty value), separated by single spaces. An empty map gives the empty
// string. Each text's encoded form comes from UString::getURL, so a text that was read from
// percent-encoded text is written back with the escapes it was read with ("%C3%A4" stays upper case),
// and a text is written only up to its first zero byte.
std::string createParameterString(std::map<UString, UString> const& params);

// Reads a simple parameter string into params, which is not cleared first: a new key is inserted, a
// key given with "=" takes the value read (a later value replaces an earlier one), and a key given
// without "=" keeps the value it has (a new one gets the empty value). Entries are separated by runs
// of space, tab, line feed, vertical tab, form feed and carriage return; white space before, between
// and after entries is harmless. True when all of text was read. False when a key or value is not
// valid percent-encoded UTF-8 (a second "=" in an entry, a raw zero byte or a raw byte from 0x80 up
// among them): the entries read before the failing one stay in params, and so does the failing
// entry's key when it was new (with the empty value). Never throws or logs.
bool parseParameterString(std::string const& text, std::map<UString, UString>& params);

} // namespace dvr
