// The shared home and settings lines of the end-to-end tests.
#include "daemon_home.h"

#include <fstream>

namespace dvr::e2e {

// m_folder already exists when this body runs. create_directories makes missing parents too, so
// the second call also creates the capture root, and a failure throws out of the constructor.
DaemonHome::DaemonHome()
{
    std::filesystem::create_directories(path() / ".vorelt");
    std::filesystem::create_directories(captureRoot() / "a");
}

bool DaemonHome::writeSettings(std::string const& lines) const
{
    std::ofstream file(settingsFile(), std::ios::binary | std::ios::trunc);
    file << lines;
    // Closing flushes the buffered text, so a write that fails only now, as on a full disk, still
    // sets the state tested below.
    file.close();
    return !file.fail();
}

std::vector<std::string> DaemonHome::arguments() const
{
    return {"--disable-watchdog", "--captureroot=" + captureRoot().string()};
}

std::string recordingSpaceLines()
{
    return "set global global usenewrecordingspacesettings int 1\n"
           "set global global recordingspaceid0 string a\n"
           "set global global recordingspacesize0 int 1\n"
           "set global global recordingspaceisdb0 int 1\n";
}

std::string localRtspCameraLines(LocalRtspCamera const& camera)
{
    // The trailing blank lets each line append its key, type and value: id "cam1" gives "set
    // device cam1 name string Gate".
    std::string const set = "set device " + camera.id + " ";
    std::string lines = "adddevice rtsp " + camera.id + "\n";
    if (!camera.name.empty())
        lines += set + "name string " + camera.name + "\n";
    lines += set + "host string 127.0.0.1\n" + set + "rtsp_port int " + std::to_string(camera.port) + "\n" + set +
             "rtsp_path string h264\n";
    if (!camera.user.empty())
        lines += set + "user string " + camera.user + "\n" + set + "password string " + camera.password + "\n";
    return lines + set + "transprot int 0\n";
}

} // namespace dvr::e2e
