// How the recorder protocol frames an answer: the "response" line that announces its payload, and the
// fixed answers both sides know by their bytes (the server writes them, the link compares them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dvr::protocol {

// The first word of the line that announces an answer's payload.
inline constexpr std::string_view responseWord("response");

// The line "response <id> <length>\r\n" that precedes exactly length bytes of payload; id is the
// request's number as the peer sent it.
std::string responseHeader(std::uint32_t id, std::size_t length);
// The longest such line: a 32-bit id and a 64-bit length.
inline constexpr std::size_t maxResponseHeaderBytes = responseWord.size() + 1 + 10 + 1 + 20 + 2;

// The fixed answers, each with its terminating NUL byte, which is part of the payload on the wire: a
// peer compares the whole answer, NUL included.
// The answer to a password login that succeeded (17 bytes).
inline constexpr std::string_view loginSuccessful("login successful", 17);
// The answer to a password login that failed (13 bytes).
inline constexpr std::string_view loginFailed("login failed", 13);
// The answer that refuses a request the login may not make (14 bytes).
inline constexpr std::string_view accessDenied("access denied", 14);

} // namespace dvr::protocol
