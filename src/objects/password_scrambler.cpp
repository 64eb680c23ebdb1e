// The password scrambler's stand-in and the service's row.
#include "objects/password_scrambler.h"

namespace dvr {

namespace {

class StandIn final : public PasswordScrambler {
public:
    std::optional<UString> encryptPassword(UString const&, std::optional<UString> const&) override
    {
        return std::nullopt;
    }
};

StandIn s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<PasswordScrambler>();

} // namespace

PasswordScrambler& PasswordScrambler::standIn()
{
    return s_standIn;
}

} // namespace dvr
