// dvr::PasswordScrambler: what the object and settings model asks of the password store of the users
// area above it, so that password settings are only ever held in their scrambled form.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <optional>

namespace dvr {

// Implemented by the users area (users/passwords.h) and installed by start-up; tests that set
// passwords install it or a fake. Any thread may call it.
class PasswordScrambler {
public:
    static constexpr char serviceName[] = "password scrambling of the object model";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Cannot scramble: answers no value, so plain passwords are refused.
    static PasswordScrambler& standIn();

    // The stored scrambled form of a password (a text beginning with "}"; the empty password stays
    // empty); the salt is drawn when none is given. No value when passwords cannot be scrambled here
    // (the cipher is missing): the caller then refuses the plain password instead of storing it.
    virtual std::optional<UString> encryptPassword(UString const& plain, std::optional<UString> const& salt) = 0;

protected:
    ~PasswordScrambler() = default;
};

// The stored scrambled form of plain through the installed scrambler; see encryptPassword.
inline std::optional<UString> scramblePassword(UString const& plain, std::optional<UString> const& salt = std::nullopt)
{
    return service<PasswordScrambler>().encryptPassword(plain, salt);
}

} // namespace dvr
