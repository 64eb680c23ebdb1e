// SerialPortTask: background work that writes one text to a serial port.
#pragma once

#include "runtime/task.h"
#include "text/ustring.h"

#include <mutex>
#include <utility>
#include <vector>

// Opens the port from its port text (dvr::SerialPort::create), writes the text followed by the
// line ending, and closes the port again. A port that cannot be opened or a write that fails is
// logged at error level; nothing is retried.
//
// One task object may be pushed again after each run (the console's serial write keeps one per
// port). setParameters may be called from any thread while the task is not executing; the task copies
// its parameters under its own lock when it starts.
class SerialPortTask : public dvr::Task {
public:
    // A line ending: the value a command names and the bytes it appends.
    struct LineEnder {
        char const* value;
        char const* bytes;
    };

    SerialPortTask();

    // lineEnding is one of the values of getLineEnders; an unknown value appends nothing.
    void setParameters(dvr::UString const& port, dvr::UString const& text, dvr::UString const& lineEnding);

    // The line endings in display order: "none" (nothing), "cr", "lf", "crlf".
    static std::vector<LineEnder> const& getLineEnders();

    // The bytes the line ending appends; empty for "none" and for unknown values.
    static std::string lineEndingBytes(dvr::UString const& lineEnding);

    void execute() override;

private:
    std::mutex m_lock;
    dvr::UString m_port;
    dvr::UString m_text;
    dvr::UString m_lineEnding;
};
