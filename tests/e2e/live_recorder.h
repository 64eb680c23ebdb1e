// The recorder the live view's end-to-end tests watch: the daemon with its web server, protocol
// server and one camera on the local GStreamer source that it records, and three accounts: the
// administrator "admin", "watch" (a group that may log in from the web and watch live and recorded
// video) and "peek" (may only log in from the web).
#pragma once

#include "daemon_home.h"
#include "daemon_process.h"

#include "network/tests/local_rtsp_source.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace dvr::e2e {

class LiveRecorder {
public:
    static constexpr char camera[] = "c0000000-0000-4000-8000-000000000063";
    // The camera's name, long enough that a page or a clip stamp that cuts it shows.
    static constexpr char cameraLabel[] = "Gate by the east car park";

    // Starts the source and the daemon and waits until the web server listens and some seconds are
    // recorded. skipReason() is not empty when a needed program is missing (the test is skipped).
    LiveRecorder();
    ~LiveRecorder();
    LiveRecorder(LiveRecorder const&) = delete;
    LiveRecorder& operator=(LiveRecorder const&) = delete;

    std::string const& skipReason() const { return m_skipReason; }
    bool started() const { return m_started; }
    int port() const { return m_port; }
    DaemonProcess& daemon() { return *m_daemon; }
    // The user log beside the recording index.
    std::filesystem::path userLog() const { return m_home.captureRoot() / "a" / "logs.db"; }
    // Runs "event plate ..." and then "event text ..." with the text on the daemon's console, as the
    // administrator over the protocol's console line; true when both were sent.
    bool postTextEvent(std::string const& text);
    // Runs the shell command, reads its output until a line "READY", posts the text event and reads
    // the rest; the whole output, with the command's exit status (-1 when it did not exit) in status.
    // The command bounds its own time.
    std::string runUntilReadyThenPost(std::string const& command, std::string const& text, int& status);
    // Ends the daemon; its exit status (1 after SIGTERM).
    int stop();

private:
    std::string m_skipReason;
    std::unique_ptr<testing::LocalRtspSource> m_source;
    DaemonHome m_home;
    int m_port = 0;
    int m_protocolPort = 0;
    std::unique_ptr<DaemonProcess> m_daemon;
    bool m_started = false;
};

} // namespace dvr::e2e
