// Tests of the address value and its socket-address helpers: numeric tests, conversion from socket
// addresses, resolution order and broadcast addresses.
#include "network/ip_address.h"
#include "network/network.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// Copies a concrete socket address into the general storage type that convertFromSockaddr takes.
// The rest of the storage stays zero, and length must not exceed the size of sockaddr_storage.
sockaddr_storage storageOf(void const* address, std::size_t length)
{
    sockaddr_storage storage{};
    std::memcpy(&storage, address, length);
    return storage;
}

} // namespace

SUITE(IPAddress)
{
    TEST(CopiesMovesAndAssignmentsCarryHostAndPort)
    {
        dvrIPAddress const original("localhost", 1234);
        dvrIPAddress copy(original);
        CHECK(copy.getHost() == "localhost");
        CHECK_EQUAL(1234, copy.getPort());
        // After the move, copy is not read again until it has been assigned a new value at the end
        // of the test.
        dvrIPAddress moved(std::move(copy));
        CHECK(moved.getHost() == "localhost");
        CHECK_EQUAL(1234, moved.getPort());
        dvrIPAddress assigned;
        CHECK_EQUAL(0, assigned.getPort());
        assigned = dvrIPAddress("remotehost", 4321);
        CHECK(assigned.getHost() == "remotehost");
        CHECK_EQUAL(4321, assigned.getPort());
        dvrIPAddress& self = assigned;
        // Source and target are the same object here, so the assignment must not clear the host
        // before reading it.
        assigned = self;
        CHECK(assigned.getHost() == "remotehost");
        // A moved-from address takes a new value again.
        copy = original;
        CHECK(copy == original);
    }

    TEST(EqualityComparesHostTextAndPort)
    {
        dvrIPAddress const a("127.0.0.1", 333);
        CHECK(a == dvrIPAddress("127.0.0.1", 333));
        CHECK(a == a);
        CHECK(a != dvrIPAddress("127.0.0.1", 222));
        CHECK(a != dvrIPAddress("::1", 333));
        CHECK(!(a != a));
        // Hosts are compared as text and are not resolved, so a name differs from the address it
        // usually stands for.
        CHECK(dvrIPAddress("localhost", 1) != dvrIPAddress("127.0.0.1", 1));
    }

    TEST(NumericTests)
    {
        struct Case {
            char const* text;
            bool v4;
            bool v6;
        };
        // An IPv4 text needs exactly four parts of at most 255, with nothing after them; a leading
        // zero as in "010" is allowed. An IPv6 text may end in a dotted IPv4 part after "::ffff:"
        // in either letter case, but brackets and a zone suffix such as "%eth0" are refused.
        Case const cases[] = {
            {"127.0.0.1", true, false},
            {"0.0.0.0", true, false},
            {"255.255.255.255", true, false},
            {"010.0.0.1", true, false},
            {".0.0.1", false, false},
            {"1.2.3.", false, false},
            {"256.257.1.1", false, false},
            {"1000.10.0.4", false, false},
            {"99999999999.0.0.1", false, false},
            {"127.0.0.1a", false, false},
            {"1.2.3.4.5", false, false},
            {"myhost", false, false},
            {"my.host.example.com", false, false},
            {"", false, false},
            {"1", false, false},
            {"fd8e:137e:39d1:eafa:192:168:0:1", false, true},
            {"::1", false, true},
            {"fd8e:137e:39d1:eafa:192:168:0:30", false, true},
            {"::ffff:192.168.0.30", false, true},
            {"::FFFF:192.168.0.30", false, true},
            {"fd8e::192.168.0.30", false, false},
            {":", false, true},
            {"abcd:efgh::1", false, false},
            {"[fd8e:137e:39d1:eafa:192:168:0:30]", false, false},
            {"fe80::1%eth0", false, false},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.text, c.v4, dvrIPAddress::isNumericV4(dvr::UString::fromUTF8(c.text)));
            // The IPv6 test takes a whole address instead of a text, so a port has to be supplied
            // to build one.
            CHECK_CASE_EQUAL(c.text, c.v6, dvrIPAddress::isNumericV6(dvrIPAddress(dvr::UString::fromUTF8(c.text), 1)));
        }
    }

    TEST(ConvertFromSockaddrPrintsNumericHostAndPort)
    {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        // Port and address are written as raw bytes in network order, so the test does not depend
        // on the machine's byte order: 0x01BB is 443, and C0 00 02 19 is 192.0.2.25.
        std::memcpy(&v4.sin_port, "\x01\xBB", 2);
        std::memcpy(&v4.sin_addr, "\xC0\x00\x02\x19", 4);
        dvrIPAddress const a = dvrnet::convertFromSockaddr(storageOf(&v4, sizeof(v4)));
        CHECK(a.getHost() == "192.0.2.25");
        CHECK_EQUAL(443, a.getPort());

        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        std::memcpy(&v6.sin6_port, "\x03\x04", 2);
        // Only the first eight bytes are set. The zero half is printed as "::", and each group
        // loses its leading zeros, so 09 0A becomes "90a".
        std::memcpy(&v6.sin6_addr, "\x09\x0A\x0B\x0C\x0D\x0E\x0F\x1A", 8);
        // The scope id must not show up in the host text, which is expected without a "%" suffix.
        v6.sin6_scope_id = 7;
        dvrIPAddress const b = dvrnet::convertFromSockaddr(storageOf(&v6, sizeof(v6)));
        CHECK(b.getHost() == "90a:b0c:d0e:f1a::");
        CHECK_EQUAL(0x304, b.getPort());

        sockaddr_in6 mapped{};
        mapped.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, "::ffff:192.168.0.30", &mapped.sin6_addr);
        // An IPv4 address mapped into IPv6 comes back in plain dotted form.
        CHECK(dvrnet::convertFromSockaddr(storageOf(&mapped, sizeof(mapped))).getHost() == "192.168.0.30");

        sockaddr_storage other{};
        // A family other than IPv4 and IPv6 gives an empty host and port 0.
        other.ss_family = AF_UNIX;
        dvrIPAddress const c = dvrnet::convertFromSockaddr(other);
        CHECK(c.getHost().empty());
        CHECK_EQUAL(0, c.getPort());
    }

    TEST(ResolveNumericAddresses)
    {
        dvrnet::ResolvedAddressList list;
        // Starting at -1 makes the check for 0 prove that a successful call writes the error
        // value.
        int error = -1;
        CHECK(dvrnet::resolveAddress(list, dvrIPAddress("127.0.0.1", 4143), SocketType::Stream, &error));
        CHECK_EQUAL(0, error);
        // REQUIRE stops the test here if the list is empty, since front() on an empty list is
        // undefined.
        REQUIRE CHECK(!list.empty());
        CHECK_EQUAL(AF_INET, std::get<dvrnet::Family>(list.front()));
        auto const& v4 = reinterpret_cast<sockaddr_in const&>(std::get<dvrnet::Address>(list.front()));
        CHECK_EQUAL(0, std::memcmp(&v4.sin_addr, "\x7F\x00\x00\x01", 4));
        // Port 4143 is 0x102F, stored in network order as the bytes 10 2F.
        CHECK_EQUAL(0, std::memcmp(&v4.sin_port, "\x10\x2F", 2));

        dvrnet::ResolvedAddressList v6list;
        // The IPv6 checks run only if the address resolves, so a machine without IPv6 still passes
        // the test.
        if (dvrnet::resolveAddress(v6list, dvrIPAddress("::1", 4143), SocketType::Stream, &error) && !v6list.empty()) {
            CHECK_EQUAL(AF_INET6, std::get<dvrnet::Family>(v6list.front()));
            auto const& v6 = reinterpret_cast<sockaddr_in6 const&>(std::get<dvrnet::Address>(v6list.front()));
            // The size 16 is given explicitly because the literal contains zero bytes, which would
            // end a string comparison at once.
            CHECK_EQUAL(0, std::memcmp(&v6.sin6_addr, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01", 16));
            CHECK_EQUAL(0, std::memcmp(&v6.sin6_port, "\x10\x2F", 2));
        }
    }

    TEST(ResolveFailureLeavesTheListAndReportsAnError)
    {
        dvrnet::ResolvedAddressList list;
        // Starting at 0 makes the last check prove that the failure set an error. The "invalid"
        // top-level domain is reserved and does not resolve.
        int error = 0;
        CHECK(!dvrnet::resolveAddress(list, dvrIPAddress("no-such-host.invalid", 80), SocketType::Stream, &error));
        CHECK(list.empty());
        CHECK(error != 0);
    }

    TEST(ResolveNamesPutIPv4First)
    {
        // "localhost" commonly gives ::1 and 127.0.0.1; whatever order the resolver uses, IPv4 leads.
        dvrnet::ResolvedAddressList list;
        // The error pointer is optional; null is passed here.
        CHECK(dvrnet::resolveAddress(list, dvrIPAddress("localhost", 80), SocketType::Datagram, nullptr));
        bool seenOther = false;
        for (dvrnet::ResolvedAddress const& entry : list) {
            if (std::get<dvrnet::Family>(entry) != AF_INET)
                seenOther = true;
            else
                CHECK(!seenOther);
            // Asking for Datagram must give datagram entries throughout the list.
            CHECK_EQUAL(SOCK_DGRAM, std::get<dvrnet::Type>(entry));
        }
    }

    TEST(BroadcastAddresses)
    {
        CHECK(getBroadcastAddress("192.168.0.5", "255.255.255.0") == "192.168.0.255");
        // The bits that the mask leaves free are set to one: 128 in the third byte leaves seven
        // bits free, so 0 becomes 127 and the last byte becomes 255.
        CHECK(getBroadcastAddress("192.168.0.5", "255.255.128.0") == "192.168.127.255");
        // An address that cannot be parsed gives the general broadcast address instead of an
        // error.
        CHECK(getBroadcastAddress("garbage", "255.255.255.0") == "255.255.255.255");
    }
}
