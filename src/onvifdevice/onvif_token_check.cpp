// The WS-Security UsernameToken check of ONVIF requests.
#include "onvifdevice/onvif_token_check.h"

#include "onvifdevice/onvif_recorder.h"
#include "users/user.h"
#include "xml/ws_security.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace dvr {

// Turns a UsernameToken into the user it proves. The check looks up the user with the password,
// then tests the token's form, its digest and its Created time, and records the nonce as the last
// step. Every test before that step leaves the nonce memory untouched. Only recordOnce and
// keptNonces reach m_nonces, both under m_lock, so the digest work of several threads runs
// unlocked side by side.
std::optional<std::int64_t> ONVIFTokenCheck::createdSeconds(UString const& created)
{
    std::string const text = created.getUTF8();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int consumed = 0;
    // %n does not count towards the result, so 6 means that all the fields were read. The length
    // test refuses short fields: "2024-1-2T3:4:5" also gives six numbers but consumes only 14
    // characters.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        consumed < 19)
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1970)
        return std::nullopt;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<std::int64_t>(::timegm(&fields));
}

dvrSharedObject<dvrUser> ONVIFTokenCheck::check(WSSecurityUsernameToken const& token, ONVIFRecorder& recorder,
                                                std::int64_t nowSeconds)
{
    UString password;
    dvrSharedObject<dvrUser> user = recorder.userByLoginName(token.username, password);
    if (!user)
        return {};
    // A PasswordText token would carry the password in the clear: never accepted.
    if (token.passwordType != WSSecurityUsernameToken::PasswordDigestType)
        return {};
    if (token.nonce.empty() || token.created.empty() || token.nonce.length() > sc_maxNonceLength)
        return {};
    if (!token.digestMatches(password))
        return {};
    std::optional<std::int64_t> const created = createdSeconds(token.created);
    if (!created || nowSeconds - *created > sc_windowSeconds || *created - nowSeconds > sc_windowSeconds)
        return {};
    if (!recordOnce(token.nonce, *created, nowSeconds))
        return {};
    return user;
}

bool ONVIFTokenCheck::recordOnce(UString const& nonce, std::int64_t created, std::int64_t nowSeconds)
{
    std::lock_guard const lock(m_lock);
    // Pruning comes first, so expired nonces neither count as repeats nor fill the memory. With
    // the 300-second window, a nonce created at 1000 is kept through 1300 and dropped at 1301,
    // when its token fails the time test.
    std::erase_if(m_nonces, [nowSeconds](Kept const& kept) { return nowSeconds - kept.created > sc_windowSeconds; });
    if (std::any_of(m_nonces.begin(), m_nonces.end(), [&nonce](Kept const& kept) { return kept.nonce == nonce; }))
        return false;
    if (m_nonces.size() >= sc_maxNonces)
        return false;
    m_nonces.push_back({nonce, created});
    return true;
}

std::size_t ONVIFTokenCheck::keptNonces() const
{
    std::lock_guard const lock(m_lock);
    return m_nonces.size();
}

} // namespace dvr
