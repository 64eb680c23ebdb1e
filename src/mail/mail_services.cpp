// The mail services' stand-in, row and the password's plain form.
#include "mail/mail_services.h"

namespace dvr {

namespace {

class MailServicesStandIn final : public MailServices {
public:
    dvrSettingSet* mailSettings() override { return nullptr; }
    std::optional<UString> decryptPassword(UString const&) override { return std::nullopt; }
};

MailServicesStandIn s_mailServicesStandIn;
ServiceRegistration const s_mailServicesRegistration = ServiceRegistration::of<MailServices>();

} // namespace

MailServices& MailServices::standIn()
{
    return s_mailServicesStandIn;
}

std::optional<UString> decryptMailPassword(UString const& stored)
{
    if (!stored.startsWith("}"))
        return stored;
    return mailServices().decryptPassword(stored);
}

} // namespace dvr
