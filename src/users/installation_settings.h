// The installation's own values that stored passwords depend on: the key tail of the stored password
// form and the mask of the legacy recorder-protocol form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace dvr {

// Values fixed per installation rather than per settings file: they must hold before any settings
// file is read, since reading one already unscrambles passwords. The built-in defaults serve until
// start-up sets others from the installation settings file (app/installation_file.h), or a test
// does. Changing them makes every password stored with the old values unreadable, and the legacy
// mask must be the same on every recorder and client that exchange the legacy form.
//
// One process-wide instance (instance()); any thread may read and set it, under its own lock.
class InstallationSettings {
public:
    // Length of the key tail in bytes.
    static constexpr std::size_t passwordKeyTailLength = 12;
    // The built-in key tail: 12 printable ASCII characters.
    static constexpr char defaultPasswordKeyTail[] = "vR7#kq2Lx!9e";
    // The built-in legacy mask.
    static constexpr std::uint8_t defaultLegacyPasswordMask = 0xA5;

    static_assert(sizeof(defaultPasswordKeyTail) == passwordKeyTailLength + 1);

    // The process-wide values, made on first use with the defaults.
    static InstallationSettings& instance();

    // Whether tail can be a key tail: exactly 12 printable ASCII characters (0x20 to 0x7E).
    static bool isValidPasswordKeyTail(std::string const& tail);

    // The 12 bytes that follow the salt in the key of every stored password.
    std::string passwordKeyTail() const;
    // Takes tail when it is valid (isValidPasswordKeyTail) and answers true; otherwise changes nothing
    // and answers false.
    bool setPasswordKeyTail(std::string const& tail);

    // The byte every password byte is XORed with in the legacy form.
    std::uint8_t legacyPasswordMask() const;
    void setLegacyPasswordMask(std::uint8_t mask);

    // Back to the built-in values.
    void restoreDefaults();

private:
    InstallationSettings() = default;

    mutable std::mutex m_lock;
    std::string m_keyTail = defaultPasswordKeyTail;
    std::uint8_t m_legacyMask = defaultLegacyPasswordMask;
};

} // namespace dvr
