// SerialPortTask: background work that writes one text to a serial port.
#pragma once

#include "runtime/task.h"
#include "text/ustring.h"

#include <mutex>
#include <string>
#include <vector>

// One serial line ending: the name shown to users ("New line"), the short name that settings and
// commands carry ("LF") and the bytes appended to the text. The names are not translated.
struct SerialLineEnd {
    SerialLineEnd(dvr::UString const& label, dvr::UString const& key, dvr::UString const& bytes);

    dvr::UString label;
    dvr::UString key;
    dvr::UString bytes;
};

// Writes the text followed by the line ending, in one sendData, to the port of its port text
// (dvr::SerialPort::create), which stays open in the port table for the next write. A port that cannot
// be opened makes the run do nothing; a failed or partial write is not retried.
//
// One task object may be pushed again after each run (the console's serial write keeps one per
// port). setParameters may be called from any thread while the task is not executing; the task copies
// its parameters under its own lock when it starts.
class SerialPortTask : public dvr::Task {
public:
    SerialPortTask();

    // lineEnding is the key of one of getLineEnders; any other key (the empty one too) appends nothing.
    void setParameters(dvr::UString const& port, dvr::UString const& text, dvr::UString const& lineEnding);

    // The eleven line endings, in the order the rule editor lists them: ETX, EOT, LF, FF, CR, CRLF,
    // DLE, ESC, GS, RS, US. A fresh copy on each call.
    static std::vector<SerialLineEnd> getLineEnders();

    // The bytes of the line ending whose key equals lineEnding exactly (case counts: "lf" is no key);
    // empty for any other key.
    static std::string lineEndingBytes(dvr::UString const& lineEnding);

    // The key of today's table for a key that older versions stored ("none", "cr", "lf", "crlf"; "none"
    // becomes the empty key); every other key comes back unchanged. Rules stored before the keys
    // became the short names still carry the old ones.
    static dvr::UString currentLineEndKey(dvr::UString const& stored);

    void execute() override;

private:
    std::mutex m_lock;
    dvr::UString m_port;
    dvr::UString m_text;
    dvr::UString m_lineEnding;
};
