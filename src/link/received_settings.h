// dvr::doReceiveSettings: reads the settings records of a remote recorder's "observesettings" answer,
// and dvr::mayTakeReceivedSetting, the rule of which received settings this recorder applies.
#pragma once

#include "text/ustring.h"

#include <functional>
#include <optional>

class dvrSettingSet;

namespace dvr {

// Called once per record: the setting name, its value type word and the value text.
using ReceivedSetting = std::function<void(UString const& name, UString const& type, UString const& value)>;

// The answer is a sequence of NUL-terminated UTF-8 fields taken three at a time (name, type, value);
// callback runs once per record whose three fields are present and valid UTF-8, in order. A record
// with a field that is not UTF-8 is skipped and the next one read; a last record cut short (fewer
// fields, or a value running to the end without NUL) is dropped, so an answer that does not end in
// NUL is read as far as its whole records go. The result says whether the answer was whole: empty,
// or ending in NUL.
bool doReceiveSettings(unsigned char const* data, unsigned length, ReceivedSetting const& callback);

// One field from position: the bytes up to the first NUL within the remaining ones, or all of them
// when none is NUL. position and remaining move past the field and its NUL (remaining becomes -1
// after a field without NUL at the end). Nothing, and nothing moved, when remaining is 0 or less;
// nothing, though the bytes are consumed, when they are not valid UTF-8.
std::optional<UString> fetchSettingsField(unsigned char const*& position, long& remaining);

// What the receiving settings hold of a peer's values: Saved takes only settings this recorder
// writes to its settings file; Live also takes unsaved ones (the state of a mirrored button or
// counter, which is what its mirror is for).
enum class ReceivedValues { Saved, Live };

// Whether a setting received from a peer may be applied to these settings. Only settings the set
// has; never a secret, a login password or a setting local to this recorder; unsaved settings only
// for Live values; and never, whatever their flags, the keys that steer a recorder link or hold its
// credentials: "connect", "disconnect", "certaccept", "encryptionpolicy", "tempusername",
// "temppassword", "password", nor the custom commands "cmd_<n>" and their triggers "rt_cmd_<n>".
// A peer that could write those would open links, accept certificates or run console lines here.
bool mayTakeReceivedSetting(dvrSettingSet const& settings, UString const& name,
                            ReceivedValues values = ReceivedValues::Saved);

} // namespace dvr
