// dvr::MailServices: what mail sending asks of the application above it: the global settings, which
// hold the mail server, the limits and the status line, and the password store's unscrambling of
// the stored SMTP password.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <optional>

class dvrSettingSet;

namespace dvr {

// Implemented by the application and installed by start-up; tests install a fake. Any thread may
// call it.
class MailServices {
public:
    static constexpr char serviceName[] = "mail settings";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No settings (no sender, no default recipients, no server: every send fails), no unscrambling.
    static MailServices& standIn();

    // The process-wide global settings for mail sending; null before start-up made them and after
    // shut-down.
    virtual dvrSettingSet* mailSettings() = 0;
    // The plain text of a stored scrambled password (beginning with "}"), as the users area's
    // password store gives it; no value when it cannot be unscrambled here.
    virtual std::optional<UString> decryptPassword(UString const& stored) = 0;

protected:
    ~MailServices() = default;
};

inline MailServices& mailServices()
{
    return service<MailServices>();
}

// The plain text of the stored SMTP password: a text in the scrambled form (beginning with "}") is
// unscrambled by the installed service (no value when it cannot be); any other text is its own plain
// form.
std::optional<UString> decryptMailPassword(UString const& stored);

} // namespace dvr
