// The fixture of the tests of the recorder link's client side: this recorder's own server with real
// accounts and TLS on loopback, and one link to it that logs in as "alice".
#pragma once

#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "link/client_key.h"
#include "link/device_client.h"
#include "server/tests/request_fixture.h"

#include "testing/eventually.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

// Runs the console commands of the link through a function of the test.
class CommandCatcher : public objects_fixture::CoreServicesFake {
public:
    void runCommand(dvrCommand const& command) override
    {
        std::function<void(dvrCommand const&)> run;
        {
            std::lock_guard lock(m_lock);
            commands.push_back(command);
            run = onCommand;
        }
        if (run)
            run(command);
    }
    std::vector<dvrCommand> taken()
    {
        std::lock_guard lock(m_lock);
        return commands;
    }

    std::function<void(dvrCommand const&)> onCommand;
    std::vector<dvrCommand> commands;

private:
    std::mutex m_lock;
};

// Keeps every answer of one request.
class AnswerLog : public dvrResponseHandler {
public:
    void* getBuffer(unsigned length, unsigned) override
    {
        m_buffer.assign(length, '\0');
        return m_buffer.data();
    }
    void dataReceived(void* data, unsigned length, unsigned) override
    {
        std::lock_guard lock(m_lock);
        answers.emplace_back(static_cast<char const*>(data), length);
    }
    std::size_t count()
    {
        std::lock_guard lock(m_lock);
        return answers.size();
    }
    std::string first()
    {
        std::lock_guard lock(m_lock);
        return answers.empty() ? std::string("none") : answers.front();
    }

private:
    std::mutex m_lock;
    std::string m_buffer;
    std::vector<std::string> answers;
};

// The objects both recorders of the process list: what the served recorder offers, and what the
// link adds of its own (client cameras made by "addcamera", proxies).
class MirrorServices : public devices_fixture::DeviceServicesFake {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override
    {
        std::lock_guard lock(m_lock);
        std::vector<dvrSharedObject<dvrObject>> all = offered;
        all.insert(all.end(), added.begin(), added.end());
        return all;
    }
    bool addObject(dvrSharedObject<dvrObject> const& object) override
    {
        std::lock_guard lock(m_lock);
        added.push_back(object);
        return true;
    }
    // As the core: cameras are found by name and device, not among objects().
    dvrSharedObject<dvrObject> camera(dvr::UString const& name, dvr::UString const& deviceName) override
    {
        std::lock_guard lock(m_lock);
        for (dvrSharedObject<dvrCamera> const& camera : cameras)
            if (camera->nameMatches(name) && camera->getDevice() != nullptr &&
                camera->getDevice()->getName() == deviceName)
                return dvrSharedObject<dvrObject>(camera);
        return {};
    }
    void addCamera(dvrSharedObject<dvrCamera> const& camera)
    {
        std::lock_guard lock(m_lock);
        cameras.push_back(camera);
    }
    std::vector<dvrSharedObject<dvrCamera>> madeCameras()
    {
        std::lock_guard lock(m_lock);
        return cameras;
    }
    // The added objects of the type.
    std::vector<dvrSharedObject<dvrObject>> addedOfType(char const* type)
    {
        std::lock_guard lock(m_lock);
        std::vector<dvrSharedObject<dvrObject>> found;
        for (dvrSharedObject<dvrObject> const& object : added)
            if (object->getType() == dvr::UString::fromUTF8(type))
                found.push_back(object);
        return found;
    }
    std::size_t addedCount()
    {
        std::lock_guard lock(m_lock);
        return added.size();
    }

    std::vector<dvrSharedObject<dvrObject>> offered; // set before the link opens
    std::vector<dvrSharedObject<dvrObject>> added;   // guarded by m_lock
    std::vector<dvrSharedObject<dvrCamera>> cameras; // guarded by m_lock

private:
    std::mutex m_lock;
};

// A server with real accounts and TLS, and one link to it that logs in as "alice" unless a test
// changes its settings. The link's certificate question is answered "accept" while
// acceptCertificate is set, else "decline".
struct LinkFixture : RequestFixture {
    LinkFixture()
    {
        REQUIRE CHECK(start());
        catcher.onCommand = [this](dvrCommand const& command) {
            if (command.command == dvr::US("certdialog"))
                link.getSettingSet()->setSn(dvr::US("certaccept"), acceptCertificate.load() ? dvr::US("accept") : dvr::US("decline"));
        };
        setUp(link);
    }
    // Points a link at the server as "alice".
    void setUp(dvrDevice_client& client)
    {
        client.init();
        client.setUUID(dvrObject::generateUUID());
        dvrSettingSet& settings = *client.getSettingSet();
        settings.setSn(dvr::US("host"), dvr::US("127.0.0.1"));
        settings.setIn(dvr::US("port"), port());
        settings.setSn(dvr::US("username"), dvr::US("alice"));
        settings.setSn(dvr::US("password"), encryptPassword(dvr::US("s3cret")));
        // Only encrypted links: under "prefer encryption" a link that waits less than half a second for
        // the answer to "encrypt" would go on in the clear whenever a busy machine answers late.
        settings.setIn(dvr::US("encryptionpolicy"), 1);
    }
    ~LinkFixture() { dvr::replaceClientKey(previousKey); }

    dvrSettingSet& linkSettings() { return *link.getSettingSet(); }
    std::string text(char const* key) { return link.getSettingSet()->getS(dvr::UString::fromUTF8(key)).getUTF8(); }

    // Opens the link and supervises it until it reaches the state.
    bool connectUntil(dvrConnection::State state)
    {
        linkSettings().setI(dvr::US("connect"), 1);
        return superviseUntil(state);
    }
    bool superviseUntil(dvrConnection::State state)
    {
        return dvr::testing::eventually([&] {
            link.refresh();
            return link.getConnectionState() == state;
        });
    }
    std::vector<dvrCommand> dialogs()
    {
        std::vector<dvrCommand> found;
        for (dvrCommand const& command : catcher.taken())
            if (command.command == dvr::US("certdialog"))
                found.push_back(command);
        return found;
    }

    // What the link mirrors lands here; a link that logs in always mirrors.
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::CameraSettings, devices_fixture::GlobalSettings> cameraSettings;
    dvr::Installed<dvr::DeviceServices, MirrorServices> devices;
    dvr::Installed<dvr::CoreServices, CommandCatcher> catchCommands;
    CommandCatcher& catcher = catchCommands;
    std::atomic<bool> acceptCertificate{true};
    // Without a client key the link logs in with its password.
    std::shared_ptr<dvr::ClientKey const> const previousKey = dvr::replaceClientKey(nullptr);
    dvrDevice_client link{nullptr, dvrDevice_client::Mode::Ordinary};
};

} // namespace servertest
