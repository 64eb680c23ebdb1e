// Multicast requests and the collection of their answers.
#include "network/lan_multicaster.h"

#include "network/udp_socket.h"
#include "tools/abort_checker.h"

#include <wx/log.h>
#include <wx/string.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr unsigned answerLimit = 4095;
// What one sender may add within one answer window: a device answers with a few datagrams, so more is
// a flood that must not fill memory.
constexpr std::size_t answerBytesPerSender = 64u << 10;
constexpr auto pollPause = std::chrono::milliseconds(5);

class dvrLanMulticaster_bsdsockets : public dvrLanMulticaster {
public:
    using dvrLanMulticaster::dvrLanMulticaster;

    void doMulticast(std::map<std::string, std::string>& answers, dvrAbortChecker* abort) override
    {
        std::unique_ptr<dvrUDPSocket> socket(dvrUDPSocket::create(0, m_interface, dvrUDPSocket::UNICAST));
        socket->setDestination(m_address);
        int error = 0;
        if (socket->sendPacket(m_message.data(), static_cast<unsigned>(m_message.size()), &error) < 1) {
            // Error 0: the destination did not resolve; there is no system error to show.
            wxLogError("doMulticast: sendPacket: %s", error != 0 ? wxString::FromUTF8(std::strerror(error))
                                                                 : wxString("destination does not resolve"));
            return;
        }
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
        std::array<char, answerLimit + 1> buffer{};
        while (std::chrono::steady_clock::now() < deadline && (abort == nullptr || !abort->checkForAbort())) {
            dvrIPAddress sender;
            int const count = socket->readPacketWithSenderAddress(buffer.data(), answerLimit, nullptr, &sender);
            if (count > 0) {
                std::string& answer = answers[sender.getHost().getUTF8()];
                std::size_t const room = answerBytesPerSender - std::min(answer.size(), answerBytesPerSender);
                answer.append(buffer.data(), std::min(room, static_cast<std::size_t>(count)));
                continue;
            }
            // Nothing waiting: pause briefly instead of spinning on the socket.
            std::this_thread::sleep_for(pollPause);
        }
    }
};

} // namespace

dvrLanMulticaster* dvrLanMulticaster::create(dvrIPAddress const& address, std::string const& message,
                                             dvr::UString const& interfaceIp)
{
    return new dvrLanMulticaster_bsdsockets(address, message, interfaceIp);
}

void dvrLanMulticaster::setTimeout(int milliseconds)
{
    m_timeoutMs = std::clamp(milliseconds, 0, 65535);
}
