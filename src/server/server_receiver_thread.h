// dvrServerReceiverThread: reads a protocol connection's command lines and dispatches them.
#pragma once

#include "runtime/sized_thread.h"
#include "tools/abort_checker.h"

#include <atomic>

class dvrBufferedReader;
class dvrNetwork;
class dvrServerThread;

// Reads one line at a time from the connection's socket, through a read-ahead buffer that the
// connection's command handlers read on from (lineReader), checks it and hands it to the connection's
// handleMessage, so every command handler runs here, in arrival order. A failed read, a line of
// 1 048 574 bytes or more, or a handler result of 0 or less ends the connection (its quit flag);
// a line that is not UTF-8 is logged and dropped. Owned by its connection, which starts it in its
// constructor and stops it (stop joins) when it ends.
class dvrServerReceiverThread : public dvrAbortChecker {
public:
    explicit dvrServerReceiverThread(dvrServerThread& connection);
    ~dvrServerReceiverThread() override;
    dvrServerReceiverThread(dvrServerReceiverThread const&) = delete;
    dvrServerReceiverThread& operator=(dvrServerReceiverThread const&) = delete;

    bool start();
    // Asks the thread to end and waits for it. Not from the thread itself.
    void stop();
    // True once asked to stop.
    bool checkForAbort() override;

private:
    void Entry();
    // Reads and handles one line; false when nothing was waiting.
    bool handleNextLine(dvrNetwork& network, dvrBufferedReader& reader, char* buffer);

    dvrServerThread& m_connection;
    std::atomic<bool> m_stop{false};
    dvr::SizedThread m_thread;
};
