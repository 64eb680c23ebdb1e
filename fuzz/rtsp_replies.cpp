// Fuzzes the RTSP client session with whatever a server might send on its connection: replies,
// interleaved frames and garbage, read and handled through the packet reader. Every input must end
// in a finished read without a crash or unbounded memory; packets must fit the frames that carried
// them.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "network/network.h"
#include "network/rtsp_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A connection whose peer sends the fuzzer's bytes and then goes away; what the client sends is
// dropped.
class ReplayConnection : public dvrNetworkClient {
public:
    explicit ReplayConnection(std::string bytes) : m_bytes(std::move(bytes)) {}
    ConnectResult connect(dvrIPAddress const&, int*, dvrAbortChecker*) override { return ConnectResult::Connected; }

protected:
    bool doDisconnect() override
    {
        bool const was = m_open;
        m_open = false;
        return was;
    }
    int doSendData(void const*, unsigned length, dvrAbortChecker*) override
    {
        return m_open ? static_cast<int>(length) : -1;
    }
    int doReceiveData(void* buffer, unsigned length, dvrAbortChecker*, bool returnEarly, dvrIPAddress*) override
    {
        if (!m_open)
            return -1;
        std::size_t const left = m_bytes.size() - m_at;
        if (left < length && !returnEarly) {
            m_open = false;
            return -1;
        }
        std::size_t const count = std::min<std::size_t>(left, length);
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return static_cast<int>(count);
    }
    bool doIsSocketGood() const override { return m_open && m_at < m_bytes.size(); }
    bool doHasData() override { return m_open && m_at < m_bytes.size(); }
    dvrIPAddress doGetRemoteAddress() const override { return dvrIPAddress("127.0.0.1", 554); }
    dvrIPAddress doGetLocalAddress() const override { return dvrIPAddress("127.0.0.1", 40000); }

private:
    std::string m_bytes;
    std::size_t m_at = 0;
    bool m_open = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    wxString challenge;
    dvrRTSPReader reader("rtsp://127.0.0.1:554/stream", "user", "password", &challenge, RTSP_TRANSPORT_TCP, 554, "",
                         true);
    reader.setTimeouts(0, 0);
    reader.connection.reset(new ReplayConnection(std::string(reinterpret_cast<char const*>(data), size)));
    reader.state = 1;
    // The first request is outstanding, as after openStream.
    reader.sendCommand(dvrRTSPReader::OPTIONS);
    for (int i = 0; i < 10000; ++i) {
        dvrDynamicBuffer<unsigned char> buffer;
        std::int16_t channel = -1;
        if (!reader.readPacket(buffer, channel, nullptr))
            break;
        FUZZ_CHECK(buffer.getSize() <= 65535);
        FUZZ_CHECK(channel >= -1 && channel <= 255);
    }
    FUZZ_CHECK(reader.sessionTimeout > 0);
    FUZZ_CHECK(reader.pendingRequests.size() <= 16);
    return 0;
}
