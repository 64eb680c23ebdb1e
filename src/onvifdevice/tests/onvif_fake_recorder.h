// A recorder for the ONVIF answers' tests: cameras, users and rights as the test sets them, and the
// dome commands it was handed, recorded.
#pragma once

#include "onvif/events/onvif_event_cameras.h"
#include "onvifdevice/onvif_recorder.h"
#include "runtime/login_state.h"
#include "users/user.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace onviftest {

// Replaces the recorder and its event cameras with objects a test fills in by hand. The overrides
// hand back the public fields as they stand, while each dome command is turned into one line of
// text that commands() returns later. The mutex covers these recorded lines alone, so the public
// fields have to be set before another thread uses the object. FakeEventCameras keeps pairs of
// camera name and observer, and raise() calls the observers whose name matches. The free function
// camera() makes the facts both lookups work on.
class FakeRecorder final : public dvr::ONVIFRecorder {
public:
    std::vector<dvr::ONVIFCameraFacts> cameraList;
    std::set<std::string> rights;
    bool administrator = false;
    std::string login;
    std::map<std::string, std::pair<dvrSharedObject<dvrUser>, std::string>> users; // login to user and password
    dvr::ONVIFRecorderInfo recorderInfo;
    std::string log;

    std::vector<dvr::ONVIFCameraFacts> cameras() override { return cameraList; }
    std::optional<dvr::ONVIFCameraFacts> camera(dvr::UString const& token) override
    {
        for (dvr::ONVIFCameraFacts const& camera : cameraList)
            if (camera.name == token)
                return camera;
        return std::nullopt;
    }
    std::map<unsigned, dvr::UString> presets(dvr::UString const&) override
    {
        // Every camera gets these two presets, even one that cameraList does not hold, because the
        // token is not looked at.
        return {{1, dvr::US("Door")}, {2, dvr::US("(unnamed 2)")}};
    }
    bool domeCommand(dvr::UString const&, dvrCommand const& command) override
    {
        // The command and its parameters are joined with blanks: "Move" with "1" and "2" is
        // recorded as "Move 1 2", and as "Move 1 2 (system)" when the admin flag is set during the
        // call.
        std::string line = command.command.getUTF8();
        for (std::uint32_t i = 0; i < command.params; ++i)
            line += " " + command.param[i].getUTF8();
        if (dvr::LoginState::current().forceAdminMode)
            line += " (system)";
        std::lock_guard const lock(m_lock);
        m_commands.push_back(line);
        return true;
    }
    bool hasRights(dvr::UString const& right) override
    {
        // The system flag grants every right before the set is consulted; the administrator field
        // has no influence here.
        return dvr::LoginState::current().forceAdminMode || rights.count(right.getUTF8()) > 0;
    }
    bool isAdministrator() override { return administrator; }
    dvr::UString currentLogin() override { return dvr::UString::fromUTF8(login); }
    dvrSharedObject<dvrUser> userByLoginName(dvr::UString const& name, dvr::UString& password) override
    {
        auto const found = users.find(name.getUTF8());
        // An unknown login gives an empty pointer and leaves the caller's password as it was.
        if (found == users.end())
            return {};
        password = dvr::UString::fromUTF8(found->second.second);
        return found->second.first;
    }
    dvr::ONVIFRecorderInfo info() override { return recorderInfo; }
    // A log shorter than maxBytes comes back whole, a longer one loses its end.
    std::string systemLog(std::size_t maxBytes) override { return log.substr(0, maxBytes); }
    dvr::UString hardwareAddress() override { return dvr::US("02:00:00:aa:bb:cc"); }

    std::vector<std::string> commands() const
    {
        std::lock_guard const lock(m_lock);
        // The copy is made while the lock is held, so the caller can go through it while further
        // commands arrive.
        return m_commands;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_commands;
};

// Cameras whose motion a test raises by hand.
class FakeEventCameras final : public dvr::ONVIFEventCameras {
public:
    std::vector<Camera> list;

    std::vector<Camera> cameras() override { return list; }
    bool hasCamRights(dvr::UString const&) override { return true; }
    void addMotionObserver(dvr::UString const& name, dvr::ONVIFMotionObserver* observer) override
    {
        std::lock_guard const lock(m_lock);
        m_observers.emplace_back(name, observer);
    }
    void removeMotionObserver(dvr::ONVIFMotionObserver* observer) override
    {
        std::lock_guard const lock(m_lock);
        // Drops each entry of this observer, whatever camera names it was added under; an observer
        // that was never added changes nothing.
        std::erase_if(m_observers, [observer](auto const& entry) { return entry.second == observer; });
    }
    void raise(dvr::UString const& name, bool state)
    {
        // The lock stays held during the callbacks, so removeMotionObserver cannot return while
        // its observer is being called. In turn, motionChanged must not add or remove observers
        // here, since std::mutex is not recursive.
        std::lock_guard const lock(m_lock);
        for (auto const& [camera, observer] : m_observers)
            if (camera == name)
                observer->motionChanged(name, state);
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<dvr::UString, dvr::ONVIFMotionObserver*>> m_observers;
};

inline dvr::ONVIFCameraFacts camera(char const* name, bool dome = false)
{
    dvr::ONVIFCameraFacts facts;
    facts.name = dvr::UString::fromUTF8(name);
    facts.label = dvr::UString::fromUTF8(std::string("Label of ") + name);
    facts.enabled = true;
    facts.visible = true;
    facts.hasDome = dome;
    facts.width = 640;
    facts.height = 480;
    return facts;
}

} // namespace onviftest
