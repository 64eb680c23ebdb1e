// Fuzzes the recorder protocol server's framing: the bytes a client sends (command lines, "request"
// lines with their texts, bad UTF-8, over-long lines) go through one connection's receiver and
// command table over an in-memory socket. Whatever comes in, the connection must end in order once
// the bytes are used up, and everything it writes back must be one of its status lines.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "network/network.h"
#include "objects/tests/core_services_fake.h"
#include "server/server_request.h"
#include "server/server_thread.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A connection whose peer sent the given bytes and then closed; what the server sends is kept.
class MemoryNetwork : public dvrNetwork {
public:
    explicit MemoryNetwork(std::string input) : m_input(std::move(input)), m_closed(m_input.empty()) {}

    std::string output() const
    {
        std::lock_guard lock(m_lock);
        return m_output;
    }

protected:
    bool doDisconnect() override
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
        return true;
    }
    int doSendData(void const* data, unsigned length, dvrAbortChecker*) override
    {
        std::lock_guard lock(m_lock);
        if (m_closed)
            return -1;
        m_output.append(static_cast<char const*>(data), length);
        return static_cast<int>(length);
    }
    int doReceiveData(void* buffer, unsigned length, dvrAbortChecker*, bool returnEarly, dvrIPAddress*) override
    {
        std::lock_guard lock(m_lock);
        if (length == 0)
            return 0;
        std::size_t const count = std::min<std::size_t>(length, m_input.size() - m_position);
        std::memcpy(buffer, m_input.data() + m_position, count);
        m_position += count;
        if (m_position >= m_input.size())
            m_closed = true;
        if (count == length || (returnEarly && count > 0))
            return static_cast<int>(count);
        m_closed = true;
        return -1;
    }
    bool doIsSocketGood() const override
    {
        std::lock_guard lock(m_lock);
        return !m_closed || m_position < m_input.size();
    }
    bool doHasData() override
    {
        std::lock_guard lock(m_lock);
        return m_position < m_input.size();
    }
    dvrIPAddress doGetRemoteAddress() const override { return dvrIPAddress(dvr::UString("127.0.0.1"), 1); }
    dvrIPAddress doGetLocalAddress() const override { return dvrIPAddress(dvr::UString("127.0.0.1"), 9191); }

private:
    mutable std::mutex m_lock;
    std::string const m_input;
    bool m_closed; // the peer closed once every byte was read (at once for no bytes)
    std::size_t m_position = 0;
    std::string m_output;
};

bool isStatusLine(std::string const& line)
{
    return line.rfind("100 pong ", 0) == 0 || line == "100 Bye" || line == "100 OK" ||
           line == "400 Already encrypted" || line == "402 Encryption required" || line == "403 Login required";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // No task scheduler: requests are kept but never run, so only the framing is exercised.
    static dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> services(nullptr);

    auto* const memory = new MemoryNetwork(std::string(reinterpret_cast<char const*>(data), size));
    dvrSharedObject<dvrNetwork> const network(memory);
    {
        dvrServerThread connection(nullptr, network);
        FUZZ_CHECK(connection.start());
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (connection.IsAlive() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FUZZ_CHECK(!connection.IsAlive());
    }
    // The connection's threads log through the main thread: flush here, not in the framework's
    // clean-up at exit, when the translations are already gone.
    wxLog::FlushActive();
    std::string const output = memory->output();
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t const end = output.find("\r\n", start);
        FUZZ_CHECK(end != std::string::npos);
        FUZZ_CHECK(isStatusLine(output.substr(start, end - start)));
        start = end + 2;
    }
    return 0;
}
