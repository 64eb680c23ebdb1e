// The services that mail sending uses of the areas built on top of it: the global settings, which hold
// the mail server, the limits and the status line, and the password store, which unscrambles the
// stored SMTP password. Connected by start-up.
#pragma once

#include "text/ustring.h"

#include <boost/optional/optional.hpp>

class dvrSettingSet;

namespace dvr::neighbours {

// The process-wide global settings for mail sending. Connected by start-up when the global settings
// exist (and with null before they go); until then mail has no sender, no default recipients and no
// server, and every send fails.
using MailSettingsFunction = dvrSettingSet* (*)();
void connectMailSettings(MailSettingsFunction function);
dvrSettingSet* mailSettings();

// The plain text of a stored (scrambled) password, as the password store of the users area gives it.
// Connected by start-up; without it a password in the scrambled form (beginning with "}") cannot be
// used and the answer is no value, while any other text is its own plain form.
using DecryptMailPasswordFunction = UString (*)(UString const& stored);
void connectDecryptMailPassword(DecryptMailPasswordFunction function);
boost::optional<UString> decryptMailPassword(UString const& stored);

} // namespace dvr::neighbours
