// Scrambling and unscrambling of stored passwords and of the legacy recorder-protocol form.
#include "users/passwords.h"

#include "tools/base64.h"
#include "users/installation_settings.h"

#include <botan/stream_cipher.h>
#include <botan/symkey.h>
#include <botan/system_rng.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr std::size_t saltLength = 4;
constexpr std::size_t leastPayload = 20;
// The base64 part is decoded into a buffer of this size; a payload that fills it is refused, so
// payloads of up to 2047 bytes read.
constexpr unsigned decodeBufferSize = 2048;
// The characters of drawn salts, indexed by a random byte AND 0x3F.
constexpr char saltCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof(saltCharacters) == 64 + 1);


// The SHAKE-128 stream cipher keyed with the salt and the key tail; null when the library cannot
// provide it. May throw the library's exceptions.
std::unique_ptr<Botan::StreamCipher> keyedCipher(std::string const& salt)
{
    std::unique_ptr<Botan::StreamCipher> cipher = Botan::StreamCipher::create("SHAKE-128");
    if (!cipher)
        return nullptr;
    std::string const tail = dvr::InstallationSettings::instance().passwordKeyTail();
    Botan::secure_vector<std::uint8_t> key(salt.begin(), salt.end());
    key.insert(key.end(), tail.begin(), tail.end());
    cipher->set_key(Botan::OctetString(key.data(), key.size()));
    return cipher;
}

// The four salt bytes taken from a supplied salt: after a leading "}", at least four bytes must
// remain, and the first four must be 7-bit and non-zero, so the stored form stays a valid text.
boost::optional<std::string> suppliedSalt(boost::optional<dvr::UString> const& salt)
{
    if (!salt)
        return boost::none;
    std::string bytes = salt->getUTF8();
    if (!bytes.empty() && bytes[0] == dvr::storedPasswordMark)
        bytes.erase(0, 1);
    if (bytes.size() < saltLength)
        return boost::none;
    bytes.resize(saltLength);
    for (char const c : bytes) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte > 0x7F)
            return boost::none;
    }
    return bytes;
}

std::string drawnSalt()
{
    Botan::RandomNumberGenerator& random = Botan::system_rng();
    std::string salt;
    for (std::size_t i = 0; i < saltLength; ++i)
        salt += saltCharacters[random.next_byte() & 0x3F];
    return salt;
}

dvr::UString textOf(std::string const& bytes)
{
    return dvr::UString::tryFromUTF8(bytes).value_or(dvr::UString());
}

} // namespace

dvr::UString encryptPassword(dvr::UString const& text, boost::optional<dvr::UString> const& salt)
{
    if (text.empty())
        return dvr::UString();
    try {
        std::string const chosen = suppliedSalt(salt).value_or_eval(drawnSalt);
        std::unique_ptr<Botan::StreamCipher> const cipher = keyedCipher(chosen);
        if (!cipher)
            return dvr::UString();
        Botan::secure_vector<std::uint8_t> bytes(text.getUTF8().begin(), text.getUTF8().end());
        if (bytes.size() < leastPayload)
            bytes.resize(leastPayload, 0);
        cipher->cipher1(bytes.data(), bytes.size());
        std::string stored(1, dvr::storedPasswordMark);
        stored += chosen;
        stored += dvr::base64encode(bytes.data(), static_cast<unsigned>(bytes.size()));
        return dvr::UString::fromASCII(std::move(stored));
    } catch (std::exception const&) {
        return dvr::UString();
    }
}

dvr::UString decryptPassword(dvr::UString const& stored)
{
    std::string const& bytes = stored.getUTF8();
    if (bytes.empty())
        return dvr::UString();
    if (bytes[0] == dvr::legacyPasswordMark)
        return decryptTraditionalRemoteProtocolPassword(stored);
    std::size_t const start = bytes[0] == dvr::storedPasswordMark ? 1 : 0;
    if (bytes.size() - start < saltLength)
        return dvr::UString();
    std::string const salt = bytes.substr(start, saltLength);
    std::string const encoded = bytes.substr(start + saltLength);

    Botan::secure_vector<std::uint8_t> payload(decodeBufferSize);
    unsigned length = 0;
    if (!dvr::base64decode(encoded.c_str(), payload.data(), decodeBufferSize, &length))
        return dvr::UString();
    if (length < leastPayload || length >= decodeBufferSize)
        return dvr::UString();
    payload.resize(length);
    try {
        std::unique_ptr<Botan::StreamCipher> const cipher = keyedCipher(salt);
        if (!cipher)
            return dvr::UString();
        cipher->cipher1(payload.data(), payload.size());
    } catch (std::exception const&) {
        return dvr::UString();
    }
    std::string plain;
    for (std::uint8_t const byte : payload) {
        if (byte == 0)
            break;
        plain += static_cast<char>(byte);
    }
    return textOf(plain);
}

dvr::UString encryptTraditionalRemoteProtocolPassword(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (!bytes.empty() && bytes[0] == dvr::legacyPasswordMark)
        return text;
    static constexpr char digits[] = "0123456789abcdef";
    std::uint8_t const mask = dvr::InstallationSettings::instance().legacyPasswordMask();
    std::string legacy(1, dvr::legacyPasswordMark);
    for (char const c : bytes) {
        auto const byte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ mask);
        legacy += digits[byte >> 4];
        legacy += digits[byte & 0x0F];
    }
    return dvr::UString::fromASCII(std::move(legacy));
}

dvr::UString decryptTraditionalRemoteProtocolPassword(dvr::UString const& legacy)
{
    std::string const& bytes = legacy.getUTF8();
    if (bytes.empty())
        return dvr::UString();
    if ((bytes.size() - 1) % 2 != 0)
        return dvr::UString();
    std::uint8_t const mask = dvr::InstallationSettings::instance().legacyPasswordMask();
    std::string plain;
    for (std::size_t i = 1; i < bytes.size(); i += 2) {
        char const pair[3] = {bytes[i], bytes[i + 1], '\0'};
        long const value = std::strtol(pair, nullptr, 16);
        plain += static_cast<char>(static_cast<std::uint8_t>(static_cast<unsigned long>(value) ^ mask));
    }
    return textOf(plain);
}

namespace dvr {

std::optional<UString> PasswordScrambling::encryptPassword(UString const& plain, std::optional<UString> const& salt)
{
    try {
        if (!Botan::StreamCipher::create("SHAKE-128"))
            return std::nullopt;
    } catch (std::exception const&) {
        return std::nullopt;
    }
    return ::encryptPassword(plain, salt ? boost::optional<UString>(*salt) : boost::none);
}

} // namespace dvr
