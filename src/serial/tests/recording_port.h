// A serial port for tests that keeps every write, each as one frame.
#pragma once

#include "serial/serial_port.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace dvr::testing {

// Accepts every write and keeps it; never delivers a byte. Any thread.
class RecordingPort final : public SerialPort {
public:
    explicit RecordingPort(std::string name = "recording") : m_name(std::move(name)) {}

    UString getName() const override { return UString::fromUTF8(m_name); }

    // The writes so far, each as upper-case hex bytes separated by blanks, the writes by " | ".
    std::string written() const
    {
        std::lock_guard const lock(m_lock);
        std::string text;
        for (std::string const& frame : m_frames) {
            if (!text.empty())
                text += " | ";
            text += hex(frame);
        }
        return text;
    }
    std::size_t writes() const
    {
        std::lock_guard const lock(m_lock);
        return m_frames.size();
    }
    void clear()
    {
        std::lock_guard const lock(m_lock);
        m_frames.clear();
    }

    static std::string hex(std::string const& bytes)
    {
        std::string text;
        for (unsigned char const byte : bytes) {
            char digits[4];
            std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", byte);
            text += digits;
        }
        return text;
    }

protected:
    int doRecvData(unsigned char*, unsigned) override { return 0; }
    int doSendData(unsigned char const* data, unsigned length) override
    {
        std::lock_guard const lock(m_lock);
        m_frames.emplace_back(reinterpret_cast<char const*>(data), length);
        return static_cast<int>(length);
    }

private:
    std::string const m_name;
    mutable std::mutex m_lock;
    std::vector<std::string> m_frames;
};

} // namespace dvr::testing
