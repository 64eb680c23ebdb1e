// Fuzzes the recorder protocol server's framing: the bytes a client sends (command lines, "request"
// lines with their texts, bad UTF-8, over-long lines) go through one connection's receiver and
// command table over an in-memory socket. Whatever comes in, the connection must end in order once
// the bytes are used up, and everything it writes back must be one of its status lines.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "memory_network.h"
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

    auto* const memory = new fuzzing::MemoryNetwork(std::string(reinterpret_cast<char const*>(data), size));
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
