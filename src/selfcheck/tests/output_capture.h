// Captures what the process writes to standard output or standard error while a capture is alive.
#pragma once

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace dvr::testing {

// Points file descriptor fd (1 or 2) at a temporary file until text() or the destructor puts it
// back, so that the C library's and the standard streams' output are caught alike. One per
// descriptor at a time, on the test's thread.
class OutputCapture {
public:
    explicit OutputCapture(int fd) : m_fd(fd)
    {
        flushAll();
        m_file = std::tmpfile();
        m_saved = ::dup(m_fd);
        if (m_file != nullptr && m_saved >= 0)
            ::dup2(::fileno(m_file), m_fd);
    }
    ~OutputCapture() { restore(); }
    OutputCapture(OutputCapture const&) = delete;
    OutputCapture& operator=(OutputCapture const&) = delete;

    // Ends the capture and answers everything written meanwhile.
    std::string text()
    {
        restore();
        return m_text;
    }

private:
    void restore()
    {
        if (m_file == nullptr)
            return;
        flushAll();
        if (m_saved >= 0) {
            ::dup2(m_saved, m_fd);
            ::close(m_saved);
        }
        std::rewind(m_file);
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            m_text.append(buffer, got);
        std::fclose(m_file);
        m_file = nullptr;
    }

    static void flushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }

    int m_fd;
    std::FILE* m_file = nullptr;
    int m_saved = -1;
    std::string m_text;
};

} // namespace dvr::testing
