// A real core for the page tests that show cameras: a capture board with the cameras "front" and
// "yard", whose dome commands are recorded after the camera's own rights check, and users each in a
// group of their own with the rights and cameras the test gives.
#pragma once

#include "core/tests/core_device_fixture.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "objects/setting_set.h"
#include "records/record_frame_caches.h"
#include "records/time_lookups.h"
#include "runtime/service.h"
#include "runtime/login_state.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <boost/none.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace camera_core_fixture {

// A camera of the board with the audio settings the reports read; keeps, after the camera's rights
// check, each dome command it runs as its parameters joined by blanks.
class SteeredCamera : public dvrCamera {
public:
    explicit SteeredCamera(dvrDevice* device) : dvrObject(nullptr), dvrCamera(nullptr, device)
    {
        for (char const* name : {"setupaudio", "audio_lowfreq", "audio_highfreq", "audio_sens"})
            if (!getSettingSet()->has(dvr::UString::fromASCII(name)))
                getSettingSet()->addHidden(dvr::UString::fromASCII(name), DVR_VALUE_INT);
    }
    ~SteeredCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("steeredboard"); }
    bool doDomeCommand(dvrCommand const& command) override
    {
        std::string line;
        for (unsigned i = 0; i < command.params; ++i)
            line += (i == 0 ? "" : " ") + command.param[i].getUTF8();
        std::lock_guard lock(m_lock);
        m_domeLines.push_back(line);
        return true;
    }
    std::vector<std::string> domeLines() const
    {
        std::lock_guard lock(m_lock);
        return m_domeLines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_domeLines; // guarded by m_lock
};

class SteeredBoard : public dvrDevice {
public:
    SteeredBoard() : dvrObject(nullptr), dvrDevice(nullptr)
    {
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    }
    dvr::UString getType() const override { return dvr::US("steeredboard"); }
    int numCameraInputs() const override { return 2; }
};

inline dvrDevice* makeSteeredBoard(char const*, void*)
{
    return new SteeredBoard;
}
inline dvrCamera* makeSteeredCamera(dvrDevice* device)
{
    return new SteeredCamera(device);
}

struct CameraCore : device_fixture::CoreFixture {
    CameraCore()
    {
        deviceTypes.push_back({0, "steeredboard", "Steered board", makeSteeredBoard, makeSteeredCamera, nullptr,
                               dvr::Cameraness::NotCamera, dvr::DeviceCategory::CaptureBoard});
        board = makeDevice("steeredboard");
        front = makeCamera(board, 0, "front");
        yard = makeCamera(board, 1, "yard");
        // The first user of a core becomes its administrator; the viewers come after.
        administrator = core.getUserManager()->addUser(dvr::US("admin"), dvr::US("secret0"), boost::none);
    }

    // A user in a group of its own that holds the rights (each set to 1) and may see the cameras
    // named (object names joined by ","; "" for none).
    dvrSharedObject<dvrUser> addViewer(std::string const& login, std::vector<std::string> const& rights,
                                       std::string const& cameras)
    {
        std::shared_ptr<dvrGroup> const group = core.getGroupManager()->createGroup(dvr::UString::fromUTF8(login + "s"));
        for (std::string const& right : rights)
            setGroup(*group, right, "int", "1");
        setGroup(*group, "permitallcameras", "int", "0");
        setGroup(*group, "permittedcameras", "string", cameras);
        dvrSharedObject<dvrUser> const user =
            core.getUserManager()->addUser(dvr::UString::fromUTF8(login), dvr::US("secret1"), boost::none);
        group->addMember(user);
        groups[login] = group;
        return user;
    }
    // Sets one setting of the user's group as the console does.
    void setGroup(dvrGroup& group, std::string const& name, char const* kind, std::string const& value)
    {
        dvrCommand command(dvr::US("set"));
        command << dvr::US("group") << group.getName() << dvr::UString::fromUTF8(name) << dvr::UString::fromASCII(kind)
                << dvr::UString::fromUTF8(value);
        group.handleCommand(command);
    }
    static dvr::LoginState loginOf(dvrSharedObject<dvrUser> const& user)
    {
        dvr::LoginState login;
        login.user.setVal(dvrWeakSharedObject<dvr::LoginUser>(dvrSharedObject<dvr::LoginUser>(user)));
        return login;
    }
    SteeredCamera& steered(dvrSharedObject<dvrCamera> const& camera) const
    {
        return dynamic_cast<SteeredCamera&>(*camera);
    }

    // The shown cameras' viewers find no recordings.
    dvr::ScopedService<dvr::RecordFrameCaches> const caches{&dvr::RecordFrameCaches::standIn()};
    dvr::ScopedService<dvr::TimeLookups> const lookups{&dvr::TimeLookups::standIn()};
    dvrSharedObject<dvrDevice> board;
    dvrSharedObject<dvrCamera> front;
    dvrSharedObject<dvrCamera> yard;
    dvrSharedObject<dvrUser> administrator;
    std::map<std::string, std::shared_ptr<dvrGroup>> groups;
};

} // namespace camera_core_fixture
