// The home most end-to-end tests start the daemon in, and the settings lines they share.
#pragma once

#include "daemon_process.h"

#include "testing/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dvr::e2e {

// A temporary home with the settings folder ".vorelt" and the capture root "capture" holding the
// folder of recording space "a", as the storage settings make it. Everything goes with the object.
// Owned by one test on one thread.
class DaemonHome {
public:
    DaemonHome();
    DaemonHome(DaemonHome const&) = delete;
    DaemonHome& operator=(DaemonHome const&) = delete;

    std::filesystem::path const& path() const { return m_folder.path(); }
    // The settings file the daemon replays at its start ("dvr.conf" in ".vorelt").
    std::filesystem::path settingsFile() const { return path() / ".vorelt" / "dvr.conf"; }
    std::filesystem::path captureRoot() const { return path() / "capture"; }
    // The recording index in space "a".
    std::filesystem::path index() const { return captureRoot() / "a" / "index.db"; }

    // Replaces the settings file with the lines; false when it could not be written.
    bool writeSettings(std::string const& lines) const;
    // The daemon's arguments: no watchdog, and the capture root.
    std::vector<std::string> arguments() const;
    DaemonProcess::Options options() const { return DaemonProcess::Options::inHome(path()); }

private:
    testing::TempFolder m_folder;
};

// The global settings lines of one recording space "a" of 1 GiB that holds the index.
std::string recordingSpaceLines();

// A generic RTSP camera on the local RTSP source: its device id and the source's port; a name
// ("name" is left unset when empty) and a login (none when user is empty).
struct LocalRtspCamera {
    std::string id;
    int port = 0;
    std::string name = "Gate";
    std::string user{};
    std::string password{};
};

// The settings lines that add the camera as a user adds it: "adddevice rtsp <id>", then its name,
// host 127.0.0.1, RTSP port, stream path "h264", login, and RTSP over TCP.
std::string localRtspCameraLines(LocalRtspCamera const& camera);

} // namespace dvr::e2e
