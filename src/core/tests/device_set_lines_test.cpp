// Tests of the device-level "set device" lines as the daemon's console runs them: digital outputs,
// monitor routing, the device number of a network camera, and passwords kept scrambled.
#include "core/console.h"
#include "core/core.h"
#include "core/tests/console_fixture.h"
#include "core/tests/services_fixture.h"
#include "devices/camera.h"
#include "devices/device_pseudo_io.h"
#include "devices/digital_io.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// An I/O unit on the network with two outputs and a password; keeps its monitor routings.
class NetworkUnit : public dvrDevice, public dvr::CachedDigitalIO {
public:
    NetworkUnit() : dvrObject(nullptr), dvrDevice(nullptr)
    {
        getSettingSet()->addHidden(dvr::US("password"), DVR_VALUE_STRING);
    }
    ~NetworkUnit() override
    {
        stop();
        deinit();
    }
    dvr::UString getType() const override { return dvr::US("networkunit"); }
    unsigned numDIOInputs() const override { return 2; }
    unsigned numDIOOutputs() const override { return 2; }
    void updateDIO() override {}
    unsigned getTVCount() const override { return 4; }
    bool setTVOUT(unsigned output, unsigned input) override
    {
        routings.emplace_back(output, input);
        return true;
    }
    std::vector<std::pair<unsigned, unsigned>> routings;
};

// A network camera: the camera object is its own device.
class NetworkCamera : public dvrDevice, public dvrCamera {
public:
    NetworkCamera() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera(nullptr, nullptr) {}
    ~NetworkCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("networkcamera"); }
    // A device that is also a camera: the device's handling passes the camera's lines on.
    void handleCommand(dvrCommand const& command) override { dvrDevice::handleCommand(command); }
};

// A core with the system login, and its console.
struct SetLineFixture : private core_fixture::CoreServicesInstalled {
    SetLineFixture() : previous(g_core)
    {
        globals.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
        g_core = &core;
    }
    ~SetLineFixture() { g_core = previous; }
    SetLineFixture(SetLineFixture const&) = delete;
    SetLineFixture& operator=(SetLineFixture const&) = delete;

    // Lists the device under the legacy name.
    template <typename Device> dvrSharedObject<Device> list(Device* device, char const* name)
    {
        dvrSharedObject<Device> const handle(device);
        handle->parseId(dvr::UString::fromASCII(name));
        core.add(handle);
        return handle;
    }
    void run(std::string const& line) { console.parseLine(dvr::UString::fromUTF8(line)); }

    dvrSettingSet globals;
    core_fixture::HeapHeld<dvrCore> const heldCore{&globals, std::nullopt};
    dvrCore& core = heldCore.object();
    dvrCore* const previous;
    dvr::testing::SystemLogin const system;
    dvrConsole console;
};

} // namespace

SUITE(DeviceSetLines)
{
    TEST_FIXTURE(SetLineFixture, OutputLinesSwitchTheNumberedOutput)
    {
        dvrSharedObject<dvrDevice_pseudo_io> const board = list(new dvrDevice_pseudo_io(nullptr), "ZiVed_1");
        run("set device ZiVed_1 DIO_on int 1");
        CHECK(board->readDIOInput(1));
        run("set device ZiVed_1 DIO_off int 1");
        CHECK(!board->readDIOInput(1));
        // -1 is "no output"; a value without digits reads as output 0.
        run("set device ZiVed_1 DIO_on int -1");
        for (unsigned index = 0; index < 64; ++index)
            CHECK_CASE(index, !board->readDIOInput(index));
        run("set device ZiVed_1 DIO_on int abc");
        CHECK(board->readDIOInput(0));
        // Actions, not settings: nothing is stored or written back.
        CHECK(!board->getSettingSet()->has(dvr::US("DIO_on")));
        // A board without monitor routing ignores the monitor lines.
        run("set device ZiVed_1 TV0 int 3");

        dvrSharedObject<NetworkUnit> const unit = list(new NetworkUnit, "unit");
        run("set device unit DIO_on int 3");
        CHECK(!unit->isOutputUpdated());
        run("set device unit DIO_on int 1");
        CHECK(unit->isOutputUpdated());
    }

    TEST_FIXTURE(SetLineFixture, MonitorLinesRouteAnInputToTheirOutput)
    {
        dvrSharedObject<NetworkUnit> const unit = list(new NetworkUnit, "unit");
        run("set device unit TV0 int 5");
        run("set device unit TV3 int 7");
        run("set device unit TV4 int 9");
        CHECK((std::vector<std::pair<unsigned, unsigned>>{{0, 5}, {3, 7}}) == unit->routings);
    }

    TEST_FIXTURE(SetLineFixture, TheDeviceNumberOfANetworkCameraIsItsIdentity)
    {
        dvrSharedObject<NetworkCamera> const camera = list(new NetworkCamera, "camera");
        camera->selectChannel(0);
        run("set device camera ID int 7");
        CHECK_EQUAL(7, camera->getID());
        CHECK_EQUAL(7, camera->getSettings().device);
        CHECK_EQUAL(7, camera->getDeviceID());

        dvrSharedObject<NetworkUnit> const unit = list(new NetworkUnit, "unit");
        run("set device unit ID int 9");
        CHECK_EQUAL(9, unit->getID());
    }

    TEST_FIXTURE(SetLineFixture, PasswordsAreKeptOnlyInTheirStoredForm)
    {
        dvrSharedObject<NetworkUnit> const unit = list(new NetworkUnit, "unit");
        run("set device unit password string secret");
        dvr::UString const stored = unit->getSettingSet()->getS(dvr::US("password"));
        CHECK_EQUAL('}', stored.getUTF8().empty() ? ' ' : stored.getUTF8()[0]);
        CHECK(stored != dvr::US("secret"));
        // Reversible with the installation's key: the device can still log in elsewhere.
        CHECK_EQUAL("secret", decryptPassword(stored).getUTF8());

        run("set device unit password string " + stored.getUTF8());
        CHECK(stored == unit->getSettingSet()->getS(dvr::US("password")));
        run("set device unit password string }already");
        CHECK_EQUAL("}already", unit->getSettingSet()->getS(dvr::US("password")).getUTF8());
    }
}
