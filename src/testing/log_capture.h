// Collects what the framework's log receives while a test runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

class wxLog;

namespace dvr::testing {

// While alive, the framework's log messages go to this object instead of the previous log target,
// which comes back when it is destroyed. Owned by one test; messages may arrive from any thread.
class LogCapture {
public:
    struct Message {
        unsigned long level; // the framework's log level (wxLOG_Error, wxLOG_Warning, ...)
        std::string text;    // UTF-8
    };

    LogCapture();
    ~LogCapture();
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<Message> messages() const;
    // True when any captured message contains the UTF-8 text.
    bool contains(std::string const& text) const;
    void clear();

private:
    class Target;
    Target* target_ = nullptr; // owned by this object while installed
    wxLog* previous_ = nullptr;
};

} // namespace dvr::testing
