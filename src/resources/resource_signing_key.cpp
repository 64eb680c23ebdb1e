// The process-wide key of the resource signatures.
#include "resources/resource_signing_key.h"

#include <algorithm>
#include <cctype>

namespace resources {

SigningKey& SigningKey::instance()
{
    static SigningKey s_instance;
    return s_instance;
}

std::string SigningKey::hex() const
{
    // The lock is held until the return value has been copied, so the caller gets its own whole
    // key even when setHex runs on another thread.
    std::lock_guard lock(m_lock);
    return m_hex;
}

bool SigningKey::isValidHex(std::string const& hex)
{
    return hex.size() == keyLength * 2 && std::all_of(hex.begin(), hex.end(), [](char c) {
               // std::isxdigit is undefined for negative values, which a plain char can hold,
               // hence the cast.
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

bool SigningKey::setHex(std::string const& hex)
{
    if (!isValidHex(hex))
        return false;
    std::string upper = hex;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    // Checking and upper-casing work on a local copy; the lock covers only the move.
    std::lock_guard lock(m_lock);
    m_hex = std::move(upper);
    return true;
}

void SigningKey::restoreDefault()
{
    std::lock_guard lock(m_lock);
    m_hex = defaultKeyHex;
}

} // namespace resources
