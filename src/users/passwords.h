// The scrambled forms in which the system keeps passwords: the salted stored form of the settings
// file, and the legacy form of the recorder-protocol login.
//
// Stored form: "}", four salt characters, then the base64 text of the password's UTF-8 bytes (padded
// with zero bytes to at least 20) XORed with the SHAKE-128 keystream of the salt followed by the
// installation's key tail (users/installation_settings.h). Legacy form: "]" and two lower-case
// hexadecimal digits per UTF-8 byte XORed with the installation's legacy mask.
//
// Both forms are reversible on purpose: digest logins and the logins this recorder makes elsewhere
// need the plain password. The texts are handled as UTF-8 bytes whatever the C library's locale.
//
// Free functions without shared state; any thread may call them. None logs, and none reports failure
// other than by answering the empty text.
#pragma once

#include "objects/password_scrambler.h"
#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <optional>

// The stored form of text, the empty text for the empty text. A salt whose UTF-8 form, after a leading
// "}" is dropped, has at least four bytes gives its first four (7-bit, non-zero) bytes as the salt, so
// scrambling a password with a stored form as the salt reproduces that stored form exactly when the
// password is the one stored. Without such a salt four characters are drawn at random, so the same
// password gives a new text each time. The text itself is not examined: a text that already looks like
// a stored or legacy form is scrambled like any other. The empty text also when the cipher library
// cannot provide SHAKE-128.
dvr::UString encryptPassword(dvr::UString const& text, boost::optional<dvr::UString> const& salt = boost::none);

// The plain text of a stored form (with or without its leading "}") or of a legacy form (leading "]").
// The empty text for the empty text, for fewer than four characters after the "}", for a base64 part
// with a character outside the base64 alphabet, for a payload shorter than 20 or longer than 2047
// bytes, and when the unscrambled bytes are not UTF-8. A wrong salt or key gives whatever bytes come
// out, up to the first zero byte.
dvr::UString decryptPassword(dvr::UString const& stored);

// The legacy form of text; a text that already begins with "]" is answered unchanged, and the empty
// text gives "]".
dvr::UString encryptTraditionalRemoteProtocolPassword(dvr::UString const& text);

// The plain text of a legacy form: the first character is skipped, each following pair is read as a
// base-16 number the way strtol reads it (0 without leading digits). The empty text for the empty
// text, for an odd number of characters after the first, and when the bytes are not UTF-8.
dvr::UString decryptTraditionalRemoteProtocolPassword(dvr::UString const& legacy);

namespace dvr {

// The first character of a stored password ("}" and the salted scrambled form) and of the legacy
// form of the recorder-protocol login ("]" and hexadecimal pairs).
inline constexpr char storedPasswordMark = '}';
inline constexpr char legacyPasswordMark = ']';

// The object model's password scrambler: encryptPassword, so that password settings of every object
// are held scrambled. Answers no value when the cipher library cannot provide SHAKE-128; the object
// model then refuses plain passwords instead of storing them empty. Start-up installs it; it has no
// state, so any thread may call it.
class PasswordScrambling final : public PasswordScrambler {
public:
    std::optional<UString> encryptPassword(UString const& plain, std::optional<UString> const& salt) override;
};

} // namespace dvr
