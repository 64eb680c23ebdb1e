// A pseudo terminal for tests of serial lines: the master end stands for the device at the other
// end of the line; the slave path serves as the serial port description.
#pragma once

#include "text/ustring.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace dvr::testing {

class PseudoTerminal {
public:
    // keepSlaveOpen: holds the slave end open, so that bytes written by a port that opens and
    // closes the line wait at the master end.
    explicit PseudoTerminal(bool keepSlaveOpen = false) : m_master(::posix_openpt(O_RDWR | O_NOCTTY))
    {
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_path = ::ptsname(m_master);
        if (keepSlaveOpen && !m_path.empty())
            m_slave = ::open(m_path.c_str(), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    PseudoTerminal(PseudoTerminal const&) = delete;
    PseudoTerminal& operator=(PseudoTerminal const&) = delete;

    std::string const& pathText() const { return m_path; }
    UString path() const { return UString::fromUTF8(m_path); }
    void send(std::string const& bytes) const { CHECK(::write(m_master, bytes.data(), bytes.size()) > 0); }

    // What arrives at the master end until the expected count or the time is reached.
    std::string receive(std::size_t expected, int timeoutMs = 5000) const
    {
        std::string received;
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (received.size() < expected && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{m_master, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            char buffer[256];
            ssize_t const count = ::read(m_master, buffer, sizeof buffer);
            if (count > 0)
                received.append(buffer, static_cast<std::size_t>(count));
        }
        return received;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

} // namespace dvr::testing
