// Tests of the conditions whose answers the core reads from the running system: the video signal of
// capture boards, the stream state of cameras and the state of recorder links, this recorder's
// recording errors and the local key state, each evaluated through a rule node.
#include "audio/local_audio.h"
#include "core/rule_probes.h"
#include "core/tests/core_device_fixture.h"
#include "devices/analog_video_capturing_device.h"
#include "devices/cam_status.h"
#include "devices/camera_motion.h"
#include "image/motion_buffer.h"
#include "link/link_connection.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "rules/rule_node.h"
#include "rules/rule_services.h"
#include "testing/case_check.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <string>

using dvr::UString;

namespace {

// A capture board of two inputs whose signals the test switches; any input (-1) has a signal only
// while both have.
class SignalBoard : public dvr::AnalogVideoCapturingDevice {
public:
    SignalBoard() : dvrObject(nullptr), dvr::AnalogVideoCapturingDevice(nullptr) {}
    UString getType() const override { return dvr::US("signalboard"); }
    int numCameraInputs() const override { return 2; }
    int getInputSignalStatus(int input) const override
    {
        if (input == -1)
            return signal[0] && signal[1] ? 1 : 0;
        return input >= 0 && input < 2 && signal[static_cast<unsigned>(input)] ? 1 : 0;
    }
    std::array<std::atomic<bool>, 2> signal{true, true};
};

class InputCamera : public dvrCamera {
public:
    explicit InputCamera(dvrDevice* board) : dvrObject(nullptr), dvrCamera(nullptr, board) {}
    UString getType() const override { return dvr::US("signalboard"); }
};

// Keys 65 and 66 down.
class KeysDown : public dvr::LocalAudio {
public:
    void outputAudio(int, int, audio::AudioClip const&, int) override {}
    void toggleInputAudio(bool) override {}
    bool captureSpeakMic(audio::AudioClip*) override { return false; }
    void stopAllAudioOutput() override {}
    int reserveAudioSource() override { return -1; }
    bool getKeyState(int key) override { return key == 65 || key == 66; }
};

// A real core with the core's rule services installed; conditions are asked through a fresh node.
struct WatchFixture : device_fixture::CoreFixture {
    bool conditionTrue(dvrRuleType type, UString const& value, int number = 0)
    {
        dvrRuleNode node(type, 0, dvrRuleNode::And, 0);
        node.setValues(number, value);
        return node.isTrue(64);
    }
    dvrSharedObject<dvrDevice_client> makeLink() { return makeDevice("client").dynamicCast<dvrDevice_client>(); }

    dvr::ScopedService<dvr::RuleServices> const rules{&dvr::coreRuleServices()};
};

} // namespace

SUITE(RuleWatches)
{
    TEST_FIXTURE(WatchFixture, LossOfVideoSignalFollowsTheInputOfTheCamerasBoard)
    {
        dvrSharedObject<SignalBoard> const board(new SignalBoard);
        core.getDeviceContainer()->addDevice(board);
        dvrSharedObject<InputCamera> const camera(new InputCamera(board.operator->()));
        CHECK(camera->selectChannel(1));
        core.addCamera(camera);
        dvrSharedObject<dvrDevice> const network = makeDevice("netcam");
        UString const any = dvr::US("\\any:") + board->getName();

        struct Case {
            char const* name;
            UString value;
            bool input0;
            bool input1;
            bool lost;
        } const cases[] = {
            {"camera with a signal", camera->getName(), true, true, false},
            {"camera without a signal", camera->getName(), true, false, true},
            {"another input without a signal", camera->getName(), false, true, false},
            {"any input, every one with a signal", any, true, true, false},
            {"any input, one without a signal", any, false, true, true},
            {"a network camera", network->getName(), false, false, false},
            {"any input of a network camera", dvr::US("\\any:") + network->getName(), false, false, false},
            {"no such camera", dvr::US("nocamera"), false, false, false},
            {"any input of no such device", dvr::US("\\any:nodevice"), false, false, false},
        };
        for (Case const& c : cases) {
            board->signal[0] = c.input0;
            board->signal[1] = c.input1;
            CHECK_CASE_EQUAL(c.name, c.lost, conditionTrue(DVR_RULE_VIDEOLOSS, c.value));
        }
    }

    // Cameras are lost while their stream state is not 1; links in the four states of being
    // re-established after a loss, not while disconnected on purpose or connecting the first time.
    TEST_FIXTURE(WatchFixture, ConnectionsLostAreTheCamerasAndLinksThatLostTheirConnection)
    {
        dvr::RuleServices& services = dvr::coreRuleServices();
        dvrSharedObject<dvrDevice> const first = makeDevice("netcam");
        dvrSharedObject<dvrDevice> const second = makeDevice("netcam");
        dvrSharedObject<dvrCamera> const firstCamera = core.devices().getCamera(first->getName());
        dvrSharedObject<dvrCamera> const secondCamera = core.devices().getCamera(second->getName());
        firstCamera->getStatus().streamState.set(1);
        secondCamera->getStatus().streamState.set(4);
        CHECK(services.connectionsLost(dvr::US("anycamera")) == std::vector<bool>({false, true}));
        CHECK(services.connectionsLost(first->getName()) == std::vector<bool>({false}));
        CHECK(services.connectionsLost(second->getName()) == std::vector<bool>({true}));
        CHECK(!services.connectionsLost(dvr::US("nothing")));
        CHECK(services.connectionsLost(dvr::US("anyclient")) == std::vector<bool>());

        dvrSharedObject<dvrDevice_client> const link = makeLink();
        dvrSharedObject<dvrDevice_client> const other = makeLink();
        using State = dvrConnection::State;
        struct Case {
            State state;
            bool lost;
        } const cases[] = {
            {State::Uninitialized, false}, {State::Disconnected, false},   {State::Connecting, false},
            {State::Handshaking, false},   {State::Disconnecting, false},  {State::LostDisconnected, true},
            {State::LostConnecting, true}, {State::LostHandshaking, true}, {State::LostDisconnecting, true},
        };
        for (Case const& c : cases) {
            link->setConnection(dvrSharedObject<dvrConnection>(new dvrConnection(c.state)));
            std::string const name = "state " + std::to_string(static_cast<int>(c.state));
            CHECK_CASE(name, services.connectionsLost(link->getName()) == std::vector<bool>({c.lost}));
            CHECK_CASE(name, services.connectionsLost(dvr::US("anyclient")) == std::vector<bool>({c.lost, false}));
        }
        // The link's cameras are not the recorder's own.
        CHECK(services.connectionsLost(dvr::US("anycamera"))->size() == 2);
    }

    // The loss must last longer than the delay, and ends at the first poll that sees the connection.
    TEST_FIXTURE(WatchFixture, AConnectionLostConditionWaitsForItsDelay)
    {
        dvr::FixedClock clock(dvrTime(1800000000, 0));
        dvrSharedObject<dvrDevice> const camera = makeDevice("netcam");
        dvrCamStatus& status = core.devices().getCamera(camera->getName())->getStatus();
        dvrRuleNode node(DVR_RULE_CONNECTIONLOST, 0, dvrRuleNode::And, 5);
        node.setValues(0, camera->getName());

        status.streamState.set(1);
        CHECK(!node.isTrue(64));
        status.streamState.set(3);
        CHECK(!node.isTrue(64));
        clock.advance(dvrTime(5, 0));
        CHECK(!node.isTrue(64));
        clock.advance(dvrTime(0, 1));
        CHECK(node.isTrue(64));
        status.streamState.set(1);
        CHECK(!node.isTrue(64));

        dvrSharedObject<dvrDevice_client> const link = makeLink();
        dvrRuleNode links(DVR_RULE_CONNECTIONLOST, 0, dvrRuleNode::And, 0);
        links.setValues(0, dvr::US("anyclient"));
        link->setConnection(dvrSharedObject<dvrConnection>(new dvrConnection(dvrConnection::State::LostConnecting)));
        CHECK(!links.isTrue(64));
        clock.advance(dvrTime(0, 1));
        CHECK(links.isTrue(64));
        link->setConnection(dvrSharedObject<dvrConnection>(new dvrConnection(dvrConnection::State::Disconnected)));
        CHECK(!links.isTrue(64));
    }

    // The area is the node's hexadecimal text after the camera's name: bit i of byte j is cell 8j + i.
    // The condition holds while a cell moves in the camera's last motion grid inside the area.
    TEST_FIXTURE(WatchFixture, AreaMotionIsMotionOfTheCamerasLastGridInsideTheArea)
    {
        dvrSharedObject<dvrDevice> const device = makeDevice("netcam");
        dvrSharedObject<dvrCamera> const camera = core.devices().getCamera(device->getName());
        // The area's text: the cells given set, the others clear.
        auto const area = [&device](std::initializer_list<unsigned> cells) {
            std::string packed(198, '\0');
            for (unsigned const cell : cells)
                packed[cell / 8] = static_cast<char>(packed[cell / 8] | (1 << (cell % 8)));
            std::string text = device->getName().getUTF8() + "|";
            char const* const digits = "0123456789abcdef";
            for (char const byte : packed) {
                text += digits[static_cast<unsigned char>(byte) >> 4];
                text += digits[static_cast<unsigned char>(byte) & 15];
            }
            return UString::fromUTF8(text);
        };
        UString const corner = area({0, 1});
        UString const last = area({1583});
        CHECK(!conditionTrue(DVR_RULE_AREAMOTION, corner)); // no grid yet

        auto* const grid = new dvrMotionBuffer();
        dvrMotion const motion(grid);
        grid->getData()[1] = 40;
        grid->getData()[1583] = 1;
        grid->setStale();
        camera->motion().setMotion(motion);
        struct Case {
            char const* name;
            UString value;
            bool moving;
        } const cases[] = {
            {"an area with a moving cell", corner, true},
            {"the last cell", last, true},
            {"an area of still cells", area({2, 44, 1582}), false},
            {"an empty area", area({}), false},
            {"a short text: the missing cells are outside", device->getName() + dvr::US("|01"), false},
            {"no such camera", dvr::US("nocamera|ffff"), false},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.moving, conditionTrue(DVR_RULE_AREAMOTION, c.value));
        CHECK(dvr::coreRuleServices().answers(dvr::RuleServices::Probe::AreaMotion));
    }

    TEST_FIXTURE(WatchFixture, ARecordingErrorIsAnUnresolvedRecordingErrorOfThisRecorder)
    {
        core_fixture::HeapHeld<dvrEntityManager> const heldManager;
        dvrEntityManager& manager = heldManager.object();
        dvr::EntityManagerOverride const useManager(&manager);
        CHECK(!conditionTrue(DVR_RULE_RECORDINGERROR, UString()));

        // An error of the same id raised by another recorder.
        dvrSharedObject<dvr::Error> remote(
            new dvr::Error(manager.errors.getPath().getChild(dvrEntityId(dvr::US("recording"), dvr::US("99"))), false));
        manager.errors.add(remote);
        CHECK(!conditionTrue(DVR_RULE_RECORDINGERROR, UString()));

        struct Case {
            char const* id;
            bool recordingError;
        } const cases[] = {{"recording", true},          {"recordingdb", true},    {"recording_tooslow", true},
                           {"recording_toolarge", true}, {"recordingconf", false}, {"conf-corruption", false}};
        for (Case const& c : cases) {
            UString const id = UString::fromUTF8(c.id);
            dvr::systemError(id, dvr::US("fault"), UString(), nullptr, &manager);
            CHECK_CASE_EQUAL(c.id, c.recordingError, conditionTrue(DVR_RULE_RECORDINGERROR, UString()));
            dvr::resolveSystemError(id, &manager);
            CHECK_CASE(c.id, !conditionTrue(DVR_RULE_RECORDINGERROR, UString()));
        }
    }

    TEST_FIXTURE(WatchFixture, AKeyPressedIsTheKeyStateOfTheLocalKeyboard)
    {
        CHECK(!conditionTrue(DVR_RULE_KEY, UString(), 65));
        dvr::Installed<dvr::LocalAudio, KeysDown> const keyboard;
        CHECK(conditionTrue(DVR_RULE_KEY, UString(), 65));
        CHECK(conditionTrue(DVR_RULE_KEY, UString(), 66));
        CHECK(!conditionTrue(DVR_RULE_KEY, UString(), 67));
    }
}
