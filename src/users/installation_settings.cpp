// The process-wide installation values of the password store.
#include "users/installation_settings.h"

#include <algorithm>

namespace dvr {

InstallationSettings& InstallationSettings::instance()
{
    static InstallationSettings s_instance;
    return s_instance;
}

std::string InstallationSettings::passwordKeyTail() const
{
    std::lock_guard lock(m_lock);
    return m_keyTail;
}

bool InstallationSettings::isValidPasswordKeyTail(std::string const& tail)
{
    return tail.size() == passwordKeyTailLength && std::all_of(tail.begin(), tail.end(), [](char c) {
               auto const byte = static_cast<unsigned char>(c);
               return byte >= 0x20 && byte <= 0x7E;
           });
}

bool InstallationSettings::setPasswordKeyTail(std::string const& tail)
{
    if (!isValidPasswordKeyTail(tail))
        return false;
    std::lock_guard lock(m_lock);
    m_keyTail = tail;
    return true;
}

std::uint8_t InstallationSettings::legacyPasswordMask() const
{
    std::lock_guard lock(m_lock);
    return m_legacyMask;
}

void InstallationSettings::setLegacyPasswordMask(std::uint8_t mask)
{
    std::lock_guard lock(m_lock);
    m_legacyMask = mask;
}

void InstallationSettings::restoreDefaults()
{
    std::lock_guard lock(m_lock);
    m_keyTail = defaultPasswordKeyTail;
    m_legacyMask = defaultLegacyPasswordMask;
}

} // namespace dvr
