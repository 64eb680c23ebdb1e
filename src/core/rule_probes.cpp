// The core's rule services.
#include "core/rule_probes.h"

#include "audio/local_audio.h"
#include "core/command_parser.h"
#include "core/console.h"
#include "core/core.h"
#include "core/object_tree.h"
#include "core/startup_registrations.h"
#include "devices/analog_video_capturing_device.h"
#include "devices/cam_status.h"
#include "devices/camera.h"
#include "devices/camera_motion.h"
#include "devices/counter.h"
#include "devices/device.h"
#include "devices/digital_io.h"
#include "devices/internal_button.h"
#include "image/motion_buffer.h"
#include "link/device_client.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "rules/rule_services.h"
#include "runtime/login_state.h"
#include "tools/command.h"
#include "users/user.h"

#include <wx/log.h>

#include <string_view>

namespace dvr {

namespace {

class CoreRuleServices final : public RuleServices {
public:
    bool runLineAs(UString const& login, UString const& line) override;
    bool mayRunLine(UString const& line) override;
    std::optional<UString> storingLogin() override;
    EventSignal* eventSignal() override;
    UString cameraObjectName(UString const& name) override;
    std::optional<int> settingI(UString const& kind, UString const& object, UString const& setting) override;
    bool isIntegerSetting(UString const& kind, UString const& object, UString const& setting) override;
    bool digitalInput(UString const& device, int input) override;
    bool videoSignalLost(UString const& name) override;
    bool motionInArea(UString const& camera, std::array<std::uint8_t, 198> const& area) override;
    bool internalButtonPressed(UString const& name) override;
    std::optional<int> counterValue(UString const& name) override;
    bool analyticsDetected(UString const& entityId) override;
    std::optional<std::vector<bool>> connectionsLost(UString const& word) override;
    bool recordingErrorOpen() override;
    bool vehicleOverstayed(UString const& permit, std::int64_t now) override;
    bool consumePlatePermit(UString const& gate, UString const& plate, int tolerance) override;
    bool keyPressed(int key) override;
    bool answers(Probe probe) override;
};

// The refusal of a rule action: one log line and a system error per login, whose details name the
// line (a stored line holds no plain password: passwords travel scrambled).
void refuseRuleAction(UString const& login, UString const& line, char const* reason)
{
    wxLogError("A rule action did not run: %s (login %s, line \"%s\").", reason, login.getWX(), line.getWX());
    systemError(UString::fromUTF8("ruleactionrefused-" + login.getUTF8()),
                UString::fromUTF8(std::string("A rule action did not run: ") + reason + "."), line);
}

bool CoreRuleServices::runLineAs(UString const& login, UString const& line)
{
    dvrCommand const command = parseCommand(line);
    if (login.empty()) {
        LoginState::SystemScope const system;
        getConsole().runCommand(command);
        return true;
    }
    dvrCore* const core = g_core;
    dvrSharedObject<dvrUser> const user = core != nullptr ? core->users().getUserById(login) : dvrSharedObject<dvrUser>();
    if (!user) {
        refuseRuleAction(login, line, "the login that stored it no longer exists");
        return false;
    }
    // The line runs on this thread as the owner alone, without the thread's own flag or login.
    LoginState owner;
    dvrUser::setLoggedIn(owner, user);
    bool permitted = false;
    {
        // Put back also when the line throws.
        struct Restorer {
            LoginState& current;
            LoginState const saved{current};
            ~Restorer() { current = saved; }
        } const restorer{LoginState::current()};
        restorer.current = owner;
        permitted = getConsole().mayRun(command);
        if (permitted)
            getConsole().runCommand(command);
    }
    if (!permitted)
        refuseRuleAction(login, line, "the login that stored it lacks the right now");
    return permitted;
}

bool CoreRuleServices::mayRunLine(UString const& line)
{
    return getConsole().mayRun(parseCommand(line));
}

std::optional<UString> CoreRuleServices::storingLogin()
{
    LoginState const& login = LoginState::current();
    if (login.forceAdminMode)
        return UString();
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return std::nullopt;
    if (dvrSharedObject<dvrUser const> const user = core->getCurrentUser())
        return user->getName();
    if (core->isGodMode())
        return UString();
    return std::nullopt;
}

EventSignal* CoreRuleServices::eventSignal()
{
    dvrCore* const core = g_core;
    return core != nullptr ? &core->getEventSignal() : nullptr;
}

UString CoreRuleServices::cameraObjectName(UString const& name)
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return UString();
    dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(name);
    return camera ? camera->getName() : UString();
}

std::optional<int> CoreRuleServices::settingI(UString const& kind, UString const& object, UString const& setting)
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return std::nullopt;
    auto const read = [&setting](auto const& owner) -> std::optional<int> {
        if (!owner || owner->getSettingSet() == nullptr)
            return std::nullopt;
        return owner->getSettingSet()->getI(setting);
    };
    if (kind == US("global")) {
        if (core->getSettings() == nullptr)
            return std::nullopt;
        return core->getSettings()->getI(setting);
    }
    if (kind == US("camera"))
        return read(core->devices().getCamera(object));
    if (kind == US("device"))
        return read(core->devices().getDevice(object));
    if (kind == US("user"))
        return read(core->users().getUserById(object));
    return std::nullopt;
}

bool CoreRuleServices::isIntegerSetting(UString const& kind, UString const& object, UString const& setting)
{
    std::shared_ptr<dvrSetting> const found = findSetting(kind, object, setting);
    return found && found->value_type == DVR_VALUE_INT;
}

bool CoreRuleServices::digitalInput(UString const& device, int input)
{
    dvrCore const* const core = g_core;
    if (core == nullptr || input < 0)
        return false;
    dvrSharedObject<dvrDevice> const found = core->devices().getDevice(device);
    auto* const io = found ? dynamic_cast<DigitalIO*>(&*found) : nullptr;
    return io != nullptr && io->readDIOInput(static_cast<unsigned>(input));
}

// The capture board whose inputs the name watches, and the input: "\\any:" and a device's name for
// any input of that device (-1), else a camera's name for the input of that camera's board.
bool CoreRuleServices::videoSignalLost(UString const& name)
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return false;
    constexpr std::string_view anyInput = "\\any:";
    std::string const& text = name.getUTF8();
    if (text.rfind(anyInput, 0) == 0) {
        dvrSharedObject<dvrDevice> const device =
            core->devices().getDevice(UString::fromUTF8(text.substr(anyInput.size())));
        auto const* const board = device ? dynamic_cast<AnalogVideoCapturingDevice const*>(&*device) : nullptr;
        return board != nullptr && board->getInputSignalStatus(-1) == 0;
    }
    dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(name);
    if (!camera)
        return false;
    auto const* const board = dynamic_cast<AnalogVideoCapturingDevice const*>(camera->getDevice());
    return board != nullptr && board->getInputSignalStatus(camera->getSettings().input) == 0;
}

bool CoreRuleServices::motionInArea(UString const& name, std::array<std::uint8_t, 198> const& area)
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return false;
    dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(name);
    if (!camera)
        return false;
    // The grid the camera's last motion step left: its own comparison's, or the detecting motion
    // detectors' together.
    dvrMotion const motion = camera->motion().getMotion();
    if (!motion)
        return false;
    unsigned char const* const cells = motion->getData();
    for (unsigned cell = 0; cell < dvrMotionBuffer::s_cells; ++cell)
        if (cells[cell] != 0 && (area[cell / 8] & (1u << (cell % 8))) != 0)
            return true;
    return false;
}

bool CoreRuleServices::internalButtonPressed(UString const& name)
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return false;
    dvrSharedObject<dvrObject> const object = core->getObject(name);
    auto* const button = object ? dynamic_cast<dvrInternalButton*>(&*object) : nullptr;
    return button != nullptr && button->isButtonPressed();
}

std::optional<int> CoreRuleServices::counterValue(UString const& name)
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return std::nullopt;
    dvrSharedObject<dvrObject> const object = core->getObject(name);
    auto const* const counter = object ? dynamic_cast<dvrCounter const*>(&*object) : nullptr;
    if (counter == nullptr)
        return std::nullopt;
    return counter->getCount();
}

bool CoreRuleServices::analyticsDetected(UString const& entityId)
{
    // The name is the text before the last at sign, the host part the text after the first one.
    std::string const& text = entityId.getUTF8();
    std::size_t const lastAt = text.rfind('@');
    dvrEntityId const id = lastAt == std::string::npos
                               ? dvrEntityId(entityId, boost::none)
                               : dvrEntityId(UString::fromUTF8(text.substr(0, lastAt)),
                                             UString::fromUTF8(text.substr(text.find('@') + 1)));
    dvrSharedObject<analytics::Response> response;
    {
        dvrMutexLocker lock(g_entityManagerMutex, nullptr, true);
        dvrEntityManager* const manager = getEntityManager();
        if (manager == nullptr)
            return false;
        auto const responses = manager->analytics_responses.getElements();
        auto const found = responses->find(id);
        if (found == responses->end())
            return false;
        response = found->second;
    }
    return response->detected.getValue();
}

// A camera is lost while its driver does not report pictures arriving (stream state 1), as the
// camera's own "Connection lost" watch counts it.
bool cameraLost(dvrCamera const& camera)
{
    return camera.getStatus().streamState.get() != 1;
}

// A link is lost in the states of re-establishing it after a loss; one that is disconnected on
// purpose, or still connecting for the first time, is not.
bool linkLost(dvrDevice_client const& link)
{
    using State = dvrConnection::State;
    State const state = link.getConnectionState();
    return state == State::LostDisconnected || state == State::LostConnecting || state == State::LostHandshaking ||
           state == State::LostDisconnecting;
}

std::optional<std::vector<bool>> CoreRuleServices::connectionsLost(UString const& word)
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return std::nullopt;
    std::vector<bool> lost;
    if (word == US("anycamera")) {
        dvrCoreDeviceLookups::CameraList cameras;
        core->devices().getLocalCameras(&cameras);
        lost.reserve(cameras.size());
        for (dvrSharedObject<dvrCamera> const& camera : cameras)
            lost.push_back(cameraLost(*camera));
        return lost;
    }
    if (word == US("anyclient")) {
        std::vector<dvrSharedObject<dvrDevice_client>> const links = core->devices().getClientDevices();
        lost.reserve(links.size());
        for (dvrSharedObject<dvrDevice_client> const& link : links)
            lost.push_back(linkLost(*link));
        return lost;
    }
    if (dvrSharedObject<dvrDevice> const device = core->devices().getDevice(word))
        if (auto const* const link = dynamic_cast<dvrDevice_client const*>(&*device))
            return std::vector<bool>{linkLost(*link)};
    if (dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(word))
        return std::vector<bool>{cameraLost(*camera)};
    return std::nullopt;
}

// The errors group is a snapshot: the manager's lock is held only to take it, and the errors are
// read under their own locks after it.
bool CoreRuleServices::recordingErrorOpen()
{
    dvrSharedObject<dvrEntityGroup<Error>::ElementMap const> errors;
    {
        dvrMutexLocker lock(g_entityManagerMutex, nullptr, true);
        dvrEntityManager* const manager = getEntityManager();
        if (manager == nullptr)
            return false;
        errors = manager->errors.getElements();
    }
    if (!errors)
        return false;
    UString const host = dvrEntityId::getLocalHostId();
    for (auto const& [id, error] : *errors)
        if (error && id.getHost() == host && sc_recordingErrorTypes.count(id.getName()) != 0 &&
            !error->resolved.getValue())
            return true;
    return false;
}

bool CoreRuleServices::vehicleOverstayed(UString const&, std::int64_t)
{
    return false;
}

bool CoreRuleServices::consumePlatePermit(UString const&, UString const&, int)
{
    return false;
}

bool CoreRuleServices::keyPressed(int key)
{
    return localAudio().getKeyState(key);
}

bool CoreRuleServices::answers(Probe probe)
{
    switch (probe) {
    case Probe::AreaMotion:
        return true;
    case Probe::VehicleOverstay:
    case Probe::GatePermit:
        return false;
    }
    return false;
}

} // namespace

RuleServices& coreRuleServices()
{
    static CoreRuleServices services;
    return services;
}

} // namespace dvr
