// The connection point of the global settings that mail sending reads.
#include "mail/neighbours.h"

#include <atomic>

namespace dvr::neighbours {

namespace {

// A function pointer, so that connecting on one thread and calling on others needs no lock.
std::atomic<MailSettingsFunction> g_mailSettings{nullptr};
std::atomic<DecryptMailPasswordFunction> g_decryptMailPassword{nullptr};

} // namespace

void connectMailSettings(MailSettingsFunction function)
{
    g_mailSettings.store(function);
}

dvrSettingSet* mailSettings()
{
    MailSettingsFunction const function = g_mailSettings.load();
    return function == nullptr ? nullptr : function();
}

void connectDecryptMailPassword(DecryptMailPasswordFunction function)
{
    g_decryptMailPassword.store(function);
}

boost::optional<UString> decryptMailPassword(UString const& stored)
{
    if (!stored.startsWith("}"))
        return stored;
    DecryptMailPasswordFunction const function = g_decryptMailPassword.load();
    if (function == nullptr)
        return boost::none;
    return function(stored);
}

} // namespace dvr::neighbours
