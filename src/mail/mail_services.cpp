// The mail services' stand-in, row and the password's plain form.
#include "mail/mail_services.h"

namespace dvr {

namespace {

class StandIn final : public MailServices {
public:
    dvrSettingSet* mailSettings() override { return nullptr; }
    std::optional<UString> decryptPassword(UString const&) override { return std::nullopt; }
};

StandIn s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<MailServices>();

} // namespace

MailServices& MailServices::standIn()
{
    return s_standIn;
}

std::optional<UString> decryptMailPassword(UString const& stored)
{
    if (!stored.startsWith("}"))
        return stored;
    return mailServices().decryptPassword(stored);
}

} // namespace dvr
