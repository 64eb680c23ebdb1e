// Fuzzes address text and socket addresses: a text taken as numeric must not be both kinds, and a
// socket address printed as text must read back to the same address.
#include "network/ip_address.h"
#include "fuzz_check.h"
#include "fuzz_init.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void fuzzText(std::string const& bytes)
{
    dvr::UString const text = dvr::UString::fromUTF8(bytes);
    bool const v4 = dvrIPAddress::isNumericV4(text);
    bool const v6 = dvrIPAddress::isNumericV6(text);
    FUZZ_CHECK(!(v4 && v6));
    if (v4) {
        // Four numbers below 256: the broadcast helper reads it like the C library does.
        FUZZ_CHECK(text.getUTF8().find_first_not_of("0123456789.") == std::string::npos);
        (void)getBroadcastAddress(text, "255.255.255.0");
    }
}

void fuzzSockaddr(std::uint8_t const* data, std::size_t size)
{
    sockaddr_storage storage{};
    std::memcpy(&storage, data, std::min(size, sizeof(storage)));
    dvrIPAddress const address = dvrnet::convertFromSockaddr(storage);
    std::string const host = address.getHost().getUTF8();
    FUZZ_CHECK(address.getPort() >= 0 && address.getPort() <= 65535);
    if (storage.ss_family == AF_INET) {
        in_addr back{};
        FUZZ_CHECK(::inet_pton(AF_INET, host.c_str(), &back) == 1);
        FUZZ_CHECK(std::memcmp(&back, &reinterpret_cast<sockaddr_in const&>(storage).sin_addr, 4) == 0);
        FUZZ_CHECK(dvrIPAddress::isNumericV4(address));
    } else if (storage.ss_family == AF_INET6) {
        in6_addr back{};
        unsigned char const* original = reinterpret_cast<sockaddr_in6 const&>(storage).sin6_addr.s6_addr;
        if (::inet_pton(AF_INET6, host.c_str(), &back) == 1) {
            FUZZ_CHECK(std::memcmp(back.s6_addr, original, 16) == 0);
            FUZZ_CHECK(dvrIPAddress::isNumericV6(address) || host.find('.') != std::string::npos);
        } else {
            // Only mapped IPv4 addresses come out as dotted text.
            in_addr v4{};
            FUZZ_CHECK(::inet_pton(AF_INET, host.c_str(), &v4) == 1);
            FUZZ_CHECK(std::memcmp(&v4, original + 12, 4) == 0);
        }
    } else {
        FUZZ_CHECK(host.empty() && address.getPort() == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzText(std::string(reinterpret_cast<char const*>(data), size));
    fuzzSockaddr(data, size);
    return 0;
}
