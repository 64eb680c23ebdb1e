// The settings file: the configuration written as a script of console commands.
#include "core/core.h"

// FIXME: the settings writer fills these in.
bool dvrCore::createSettings(dvr::UString&, std::optional<SettingsImportDirective> const&) const
{
    return false;
}

bool dvrCore::saveSettings(dvr::UString const&, bool, std::optional<SettingsImportDirective> const&)
{
    return false;
}

bool dvrCore::writeSettings(dvr::UString const&, dvr::UString const&, bool)
{
    return false;
}
