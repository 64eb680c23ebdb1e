// dvr::ONVIFRecorder: what the ONVIF answers read of the recorder and ask it to do, so that the answers
// are made the same way from the core in the daemon and from a fake in tests.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/command.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class dvrUser;

namespace dvr {

// One camera as the answers see it at the moment of the request.
struct ONVIFCameraFacts {
    UString name;  // the object name ("uuid" setting, else the legacy name): the camera's token
    UString label; // the display name
    bool enabled = false;
    bool visible = false; // whether the calling thread's login may see it
    bool linked = false;  // a camera of a linked recorder whose serial number is known
    bool hasDome = false;
    int sonyDomeProtocol = 0; // "sonydomeprotocol"; 2 is a dome without pan and tilt
    std::int32_t width = 0;   // of the current picture; 0 without one
    std::int32_t height = 0;
};

// The recorder's own description and addresses.
struct ONVIFRecorderInfo {
    UString manufacturer; // the brand's home page
    UString model;        // the product name
    UString firmwareVersion;
    std::int32_t serialNumber = 0;
    UString recorderName;
    int httpPort = -1; // the web server's first listening port; -1 without one or without the server
    bool httpServer = false;
    bool rtspServer = false;
    int rtspPort = 0; // 0 while the RTSP server is stopped
};

// Implemented over the core by the ONVIF device and by fakes in tests. Called on connection-task
// threads, several at once; rights are judged by the calling thread's login.
class ONVIFRecorder {
public:
    // Every camera in the core's order.
    virtual std::vector<ONVIFCameraFacts> cameras() = 0;
    // The camera that answers to the token (object name or legacy name); none when no camera does.
    virtual std::optional<ONVIFCameraFacts> camera(UString const& token) = 0;
    // The presets of the camera by number, with their names (empty for an unnamed one): the ONVIF
    // camera's own table, else every number from 1 to 100.
    virtual std::map<unsigned, UString> presets(UString const& name) = 0;
    // Hands a "dome" command to the camera's dome handler on this thread; false when it refused or
    // could not carry it out.
    virtual bool domeCommand(UString const& name, dvrCommand const& command) = 0;
    // Whether the calling thread's login holds the right (the system flag holds every right).
    virtual bool hasRights(UString const& right) = 0;
    // Whether the calling thread's login is an administrator (a proven user, not the system flag).
    virtual bool isAdministrator() = 0;
    // The login name of the calling thread's user; empty for nobody and for the system flag.
    virtual UString currentLogin() = 0;
    // The user with the login name and that user's password in plain form; none for an unknown name.
    virtual dvrSharedObject<dvrUser> userByLoginName(UString const& loginName, UString& password) = 0;
    virtual ONVIFRecorderInfo info() = 0;
    // At most maxBytes of the start of the text log; empty when it cannot be read.
    virtual std::string systemLog(std::size_t maxBytes) = 0;
    // The host's network hardware address, "00:00:00:00:00:00" when none qualifies.
    virtual UString hardwareAddress() = 0;

protected:
    ~ONVIFRecorder() = default;
};

} // namespace dvr
