// dvr::doReceiveSettings: reads the settings records of a remote recorder's "observesettings" answer.
#pragma once

#include "text/ustring.h"

#include <functional>

namespace dvr {

// Called once per record: the setting name, its value type word and the value text.
using ReceivedSetting = std::function<void(UString const& name, UString const& type, UString const& value)>;

// The answer is a sequence of NUL-terminated UTF-8 texts taken three at a time; callback runs once per
// complete record, in order (a last record of fewer than three texts is dropped). False, nothing
// called, when the answer is not empty and its last byte is not NUL (a syntax error: the answer was
// cut short). Texts that are not UTF-8 arrive empty.
bool doReceiveSettings(unsigned char const* data, unsigned length, ReceivedSetting const& callback);

} // namespace dvr
