// The password scrambler's stand-in and the service's row.
#include "objects/password_scrambler.h"

namespace dvr {

namespace {

class PasswordScramblerStandIn final : public PasswordScrambler {
public:
    std::optional<UString> encryptPassword(UString const&, std::optional<UString> const&) override
    {
        return std::nullopt;
    }
};

PasswordScramblerStandIn s_passwordScramblerStandIn;
ServiceRegistration const s_passwordScramblerRegistration = ServiceRegistration::of<PasswordScrambler>();

} // namespace

PasswordScrambler& PasswordScrambler::standIn()
{
    return s_passwordScramblerStandIn;
}

} // namespace dvr
