// fuzzing::MemoryNetwork: an in-memory connection for the harnesses, whose peer sent the given bytes
// and then closed.
#pragma once

#include "network/network.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace fuzzing {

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

} // namespace fuzzing
