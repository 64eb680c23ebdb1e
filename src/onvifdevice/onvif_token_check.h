// dvr::ONVIFTokenCheck: the WS-Security UsernameToken check of ONVIF requests, with the memory of the
// nonces it accepted, so that a token is accepted once.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

class dvrUser;
class WSSecurityUsernameToken;

namespace dvr {

class ONVIFRecorder;

// Owned by the ONVIF device; check runs on connection-task threads, several at once, and the nonce
// memory has a lock of its own. Times are seconds since 1970 (UTC).
//
// A token passes when it names a user, carries a PasswordDigest over its nonce, its Created time and
// the user's password, its Created time lies within sc_windowSeconds of the clock either way, and its
// nonce is not among those accepted before. A nonce is kept until its token's Created time has left
// the window (a replay would then fail the time test anyway); while sc_maxNonces are kept, every
// token is refused rather than one forgotten early.
class ONVIFTokenCheck {
public:
    static constexpr std::int64_t sc_windowSeconds = 300;
    static constexpr std::size_t sc_maxNonces = 4096;
    // Longer nonces are refused unread (a real client's is 16 to 32 bytes in Base64).
    static constexpr std::size_t sc_maxNonceLength = 256;

    // The Created text's date and time fields (YYYY-MM-DDTHH:MM:SS) read as UTC, any fraction and zone
    // designator ignored; none when it does not start with such fields.
    static std::optional<std::int64_t> createdSeconds(UString const& created);

    // The user the token proves at nowSeconds, its nonce then recorded; an empty handle otherwise,
    // with nothing recorded. Silent either way.
    dvrSharedObject<dvrUser> check(WSSecurityUsernameToken const& token, ONVIFRecorder& recorder,
                                   std::int64_t nowSeconds);

    // The number of nonces kept now.
    std::size_t keptNonces() const;

private:
    struct Kept {
        UString nonce;
        std::int64_t created = 0;
    };

    // Under m_lock: forgets the nonces whose Created time has left the window, then records nonce
    // unless it is kept already or the memory is full. False when it was not recorded.
    bool recordOnce(UString const& nonce, std::int64_t created, std::int64_t nowSeconds);

    mutable std::mutex m_lock;
    std::deque<Kept> m_nonces; // guarded by m_lock, in the order of acceptance
};

} // namespace dvr
