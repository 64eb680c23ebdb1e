// Digest logins of the RTSP server.
#include "rtsp/authentication_database.h"

#include "rtsp/request.h"

#include <botan/hash.h>
#include <botan/hex.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <random>

namespace rtsp {

namespace {

// Walks the whole of a whatever it finds: differing bits are gathered in one byte and looked at
// once at the end, so the time taken does not tell where the first mismatch lies. Different
// lengths set a bit at the start and can never compare equal.
bool equalInConstantTime(std::string const& a, std::string const& b)
{
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return difference == 0;
}

// The key="value" (or key=value) pairs of a Digest header after its scheme.
std::map<std::string, std::string> digestFields(std::string const& text)
{
    // For username="bob", realm=x the first pass stores username -> bob and leaves i behind the
    // closing quote; the next skips the comma and the blank and stores realm -> x. Keys are
    // lower-cased, values are not. A repeated key keeps its last value, and a value without its
    // closing quote ends the parsing with the fields read so far.
    std::map<std::string, std::string> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        std::size_t const equals = text.find('=', i);
        if (equals == std::string::npos)
            break;
        std::string const key = lowerCase(trimmed(text.substr(i, equals - i)));
        i = equals + 1;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            std::size_t const close = text.find('"', i + 1);
            if (close == std::string::npos)
                break;
            value = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            std::size_t const comma = text.find(',', i);
            value = trimmed(text.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            i = comma == std::string::npos ? text.size() : comma;
        }
        fields[key] = value;
    }
    return fields;
}

} // namespace

AuthenticationDatabase::AuthenticationDatabase(std::string realm) : m_realm(realm.empty() ? defaultRealm : std::move(realm)) {}

std::string AuthenticationDatabase::md5Hex(std::string const& text)
{
    std::unique_ptr<Botan::HashFunction> const md5 = Botan::HashFunction::create("MD5");
    if (!md5)
        return {};
    md5->update(text);
    return Botan::hex_encode(md5->final(), false);
}

void AuthenticationDatabase::addUserRecord(std::string const& user, std::string const& password)
{
    // The realm is part of the hash, so a record holds for this realm alone, which is why m_realm
    // is const. Adding a known user replaces the old hash.
    m_ha1[user] = md5Hex(user + ":" + m_realm + ":" + password);
}

void AuthenticationDatabase::removeUserRecord(std::string const& user)
{
    m_ha1.erase(user);
}

std::optional<std::string> AuthenticationDatabase::lookupHa1(std::string const& user)
{
    auto const found = m_ha1.find(user);
    if (found == m_ha1.end())
        return std::nullopt;
    return found->second;
}

std::string newNonce()
{
    static std::mutex lock;
    static std::mt19937_64 engine{std::random_device{}()};
    // One engine serves all callers, and drawing from it changes its state, hence the lock around
    // the whole loop.
    std::lock_guard<std::mutex> const guard(lock);
    std::string text;
    // Two hex digits and the terminating zero of snprintf.
    char digits[3];
    for (unsigned i = 0; i < 16; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(engine() & 0xff));
        text += digits;
    }
    return text;
}

std::optional<std::string> digestUser(AuthenticationDatabase& auth, std::string const& nonce, Request const& request)
{
    std::string const authorization = request.header("Authorization");
    if (nonce.empty() || lowerCase(authorization.substr(0, 7)) != "digest ")
        return std::nullopt;
    auto fields = digestFields(authorization.substr(7));
    // A missing field reads as an empty string. The reference stays valid while later lookups
    // insert further keys, because a std::map does not move its elements.
    std::string const& user = fields["username"];
    std::optional<std::string> const ha1 = auth.lookupHa1(user);
    if (!ha1 || fields["realm"] != auth.realm() || !equalInConstantTime(fields["nonce"], nonce) || fields["uri"] != request.url)
        return std::nullopt;
    std::string const ha2 = AuthenticationDatabase::md5Hex(request.method + ":" + fields["uri"]);
    // Digest without qop: MD5(ha1:nonce:ha2), with ha2 = MD5(method:uri). An answer made for
    // DESCRIBE therefore does not fit a SETUP of the same URL.
    std::string const expected = AuthenticationDatabase::md5Hex(*ha1 + ":" + nonce + ":" + ha2);
    if (!equalInConstantTime(lowerCase(fields["response"]), expected))
        return std::nullopt;
    return user;
}

} // namespace rtsp
