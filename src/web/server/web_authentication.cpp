// Login sessions, HTTP Basic and HTTP Digest with the nonces this server makes, and the count of
// password attempts.
#include "web/server/web_authentication.h"

#include "network/http_request.h"
#include "text/digest.h"
#include "tools/base64.h"
#include "tools/brand.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/login_throttle.h"
#include "users/passwords.h"
#include "users/user.h"
#include "users/user_log.h"
#include "web/server/web_sessions.h"

#include <wx/log.h>

#include <cctype>
#include <vector>

namespace dvr {

namespace {

// The decimal time at the head of a decoded nonce; none when it is not a plain decimal number.
std::optional<std::int64_t> nonceTime(std::string const& decoded)
{
    // The text before the first "-" is the time: "1700000000-ab12" gives "1700000000". Text
    // without a "-" is taken whole, and text that begins with one leaves nothing and is refused.
    std::string const digits = decoded.substr(0, decoded.find('-'));
    // Eighteen digits at most keep the sum below within 64 bits: the largest, 999999999999999999,
    // is under the limit of about 9.22e18, so the loop needs no overflow check.
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    std::size_t start = digits[0] == '-' ? 1 : 0;
    for (std::size_t i = start; i < digits.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(digits[i])) == 0)
            return std::nullopt;
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

// The password attempt of a login name: admitted by the throttle (counted as a failure until it
// succeeds), or refused unchecked.
bool admitAttempt(UString const& name, PasswordAttempts const& attempts, WebProof& proof)
{
    // Without a throttle every attempt is admitted. With one, the attempt already stands as a
    // failure when this returns true, so a caller that proves the password must go on to
    // attemptSucceeded.
    if (attempts.throttle == nullptr || attempts.throttle->admit(name, attempts.address, attempts.nowMs))
        return true;
    proof.throttledName = name;
    return false;
}

void attemptSucceeded(UString const& name, PasswordAttempts const& attempts)
{
    if (attempts.throttle != nullptr)
        attempts.throttle->recordSuccess(name, attempts.address);
}

// Runs from the cheap checks to the costly one: the nonce, its age, the realm and target, and only
// then the throttle and the password. An early return leaves proof.user empty, and answers that
// fail before the throttle cost the named account no attempt.
void checkDigest(http::HttpRequest const& request, std::int64_t nowSeconds, WebSecrets const& secrets,
                 PasswordAttempts const& attempts, WebProof& proof)
{
    http::HttpAuthorization const& authorization = request.authorization;
    std::string const nonce = authorization.nonce.getUTF8();
    // With an empty key the nonce would be a plain MD5 of the time, which anyone could compute.
    // The size limit bounds the decode buffer at 257 bytes.
    if (secrets.digestKey.empty() || nonce.empty() || nonce.size() > 256)
        return;
    std::vector<char> decoded(nonce.size() + 1, '\0');
    unsigned length = 0;
    if (!base64decode(nonce.c_str(), decoded.data(), static_cast<unsigned>(decoded.size()), &length))
        return;
    std::optional<std::int64_t> const issued = nonceTime(std::string(decoded.data(), length));
    // No issued nonce is stored. The whole nonce is rebuilt from the time it claims and compared
    // as text, so a changed time, another key or another spelling of the same time (such as a
    // leading zero) fails.
    if (!issued || !constantTimeEquals(calculateNonce(*issued, secrets.digestKey).getUTF8(), nonce))
        return;
    // A nonce aged exactly 300 s still passes, one of 301 s is stale. The flag is set only after
    // the nonce proved to be ours, so a forged one is never reported as merely expired.
    if (nowSeconds - *issued > sc_nonceLifetimeSeconds) {
        proof.staleNonce = true;
        return;
    }
    // The proof must be for this server and for this request, so that a response seen elsewhere
    // cannot be replayed against another realm or another page.
    if (authorization.realm != webServerRealm())
        return;
    UString uriPath;
    // The response hash covers the uri the client wrote in its header, not the target it really
    // asked for, so the two are tied together here by path and parsed parameters.
    http::ParameterMap const uriParameters = http::parseParameters(authorization.uri, uriPath);
    if (uriPath != request.path || uriParameters != request.getParameters)
        return;
    dvrAbstractUserManager* const users = directory().userManager();
    // The user manager is tested first, so that no attempt is counted when there is nobody to
    // check it against.
    if (users == nullptr || !admitAttempt(authorization.username, attempts, proof))
        return;
    dvrSharedObject<dvrUser> const user = users->getUserByLoginName(authorization.username);
    // The hash is computed over the password itself, so the stored one has to be decrypted. An
    // unknown name gets an empty text, which the next test refuses.
    UString const expected =
        user ? http::HttpAuthorization::calculateResponse(
                   authorization.username, authorization.realm, authorization.uri, authorization.nonce,
                   authorization.cnonce, authorization.nc, request.method, authorization.algorithm, authorization.qop,
                   decryptPassword(user->getPassword()))
             : UString();
    // The order matters: the empty test keeps an empty response from matching an unknown user's
    // empty text, and it ensures that user is set before canDo is called.
    if (expected.empty() || !constantTimeEquals(expected.getUTF8(), authorization.response.getUTF8()) ||
        !user->canDo(US("c_remote"))) {
        // A wrong password, an unknown name and a missing right end alike here, and the attempt
        // keeps standing as a failure.
        proof.failedName = authorization.username;
        return;
    }
    attemptSucceeded(authorization.username, attempts);
    proof.user = user;
}

dvrSharedObject<dvrUser> checkBasic(http::HttpRequest const& request, PasswordAttempts const& attempts, WebProof& proof)
{
    http::HttpAuthorization const& authorization = request.authorization;
    dvrAbstractUserManager* const users = directory().userManager();
    if (users == nullptr || !admitAttempt(authorization.username, attempts, proof))
        return {};
    dvrAbstractUserManager::ErrorCode code = dvrAbstractUserManager::LOGIN_OK;
    // Success is judged by the returned user alone; the code is only there because this overload
    // wants it.
    dvrSharedObject<dvrUser> const user = users->getUserByLoginName(authorization.username, authorization.password, code);
    if (!user || !user->canDo(US("c_remote"))) {
        proof.failedName = authorization.username;
        return {};
    }
    // Reached only after the right was checked too, so a correct password without "c_remote" does
    // not clear the count.
    attemptSucceeded(authorization.username, attempts);
    return user;
}

dvrSharedObject<dvrUser> checkCookies(http::HttpRequest const& request, std::int64_t nowSeconds)
{
    auto const id = request.cookies.find(US("user"));
    auto const hash = request.cookies.find(US("hash"));
    // Both cookies are needed; with either missing the sessions are not asked at all.
    if (id == request.cookies.end() || hash == request.cookies.end())
        return {};
    return WebSessions::instance().check(id->second, hash->second.getUTF8(), nowSeconds);
}

} // namespace

bool constantTimeEquals(std::string const& a, std::string const& b)
{
    // Leaving early here reveals only that the lengths differ, not where the contents do.
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all bytes without leaving the loop early: "a" against "b"
    // leaves 3, and no later byte can clear it.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

UString calculateNonce(std::int64_t seconds, std::string const& key)
{
    std::string const time = std::to_string(seconds);
    // For a ten-digit time the text is 10 + 1 + 32 = 43 characters, 60 in base64, well below the
    // 256 that checkDigest accepts.
    std::string const text = time + "-" + MD5((time + key).c_str());
    return UString::fromUTF8(base64encode(text.data(), static_cast<unsigned>(text.size())));
}

UString webServerRealm()
{
    return getProductName() + US(" Web Server");
}

UString challengeOpaque(std::int64_t seconds)
{
    // Made without a key, so it proves nothing; checkDigest does not look at it.
    return UString::fromUTF8(MD5(std::to_string(seconds).c_str()));
}

WebProof checkWebProof(http::HttpRequest const& request, std::int64_t nowSeconds, WebSecrets const& secrets,
                       PasswordAttempts const& attempts)
{
    WebProof proof;
    http::HttpAuthorization const& authorization = request.authorization;
    // Returns whatever the outcome, so a failed Digest answer never falls through to the cookies.
    if (authorization.scheme == http::HttpAuthorization::Digest) {
        checkDigest(request, nowSeconds, secrets, attempts, proof);
        return proof;
    }
    if (authorization.scheme == http::HttpAuthorization::Basic)
        proof.user = checkBasic(request, attempts, proof);
    // After a failed Basic login the cookies may still prove a user. The result then holds a user
    // and also a failedName or throttledName, so a caller must not read those names as a refusal
    // of the request.
    if (!proof.user)
        proof.user = checkCookies(request, nowSeconds);
    return proof;
}

dvrSharedObject<dvrUser> checkWebAuthentication(http::HttpRequest const& request, std::int64_t nowSeconds,
                                                WebSecrets const& secrets)
{
    // The attempts left out default to a null throttle, which admits every name.
    return checkWebProof(request, nowSeconds, secrets).user;
}

void logFailedWebLogin(UString const& loginName, std::string const& address)
{
    wxLogWarning("[HTTP] Failed login of user \"%s\" from %s.", loginName.getWX(), wxString::FromUTF8(address));
    dvrAbstractUserManager* const users = directory().userManager();
    // The warning above is written first, so it appears even without a user manager.
    if (users == nullptr)
        return;
    if (dvrSharedObject<dvrUser> const account = users->getUserByLoginName(loginName))
        logUserAction(ActionLoginFailed, SourceWeb, account);
}

} // namespace dvr
