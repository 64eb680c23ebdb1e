// Fuzzes the texts that name and drive serial lines: a port text split into host and TCP port, and a
// dome's own command words ("aux 3 set"), as settings, rules and the console give them. Whatever the
// text, the TCP port is 23 or the number after the first colon, the host is the text before it, and
// a Pelco dome writes only whole frames, at most two per command.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "serial/dome_pelco.h"
#include "serial/serial_port.h"
#include "serial/serial_port_rfc2217.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Keeps the length of every write.
class CountingPort final : public dvr::SerialPort {
public:
    dvr::UString getName() const override { return dvr::US("fuzz"); }
    std::vector<unsigned> writes;

protected:
    int doRecvData(unsigned char*, unsigned) override { return 0; }
    int doSendData(unsigned char const*, unsigned length) override
    {
        writes.push_back(length);
        return static_cast<int>(length);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string const spec = input.ConsumeRandomLengthString(256);
    std::size_t const colon = spec.find(':');
    if (colon != std::string::npos) {
        dvr::SerialPort_rfc2217 const port(dvr::UString::fromUTF8(spec));
        FUZZ_CHECK(port.host().getUTF8() == dvr::UString::fromUTF8(spec.substr(0, colon)).getUTF8());
        FUZZ_CHECK(port.port() == 23 || spec.find(std::to_string(port.port()), colon) != std::string::npos);
    }
    std::string const command = input.ConsumeRemainingBytesAsString();
    for (char const dialect : {'D', 'P'}) {
        CountingPort port;
        dvrDome_Pelco dome(&port, dialect);
        dome.setAddress(1);
        dome.special(dvr::UString::fromUTF8(command));
        FUZZ_CHECK(port.writes.size() <= 2);
        for (unsigned const length : port.writes)
            FUZZ_CHECK(length == (dialect == 'D' ? 7u : 8u));
    }
    return 0;
}
