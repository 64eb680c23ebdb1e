// The core's rule services.
#include "core/rule_probes.h"

#include "core/command_parser.h"
#include "core/console.h"
#include "core/core.h"
#include "core/object_tree.h"
#include "devices/camera.h"
#include "devices/counter.h"
#include "devices/device.h"
#include "devices/digital_io.h"
#include "devices/internal_button.h"
#include "objects/entity_manager.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "rules/rule_services.h"
#include "users/user.h"

namespace dvr {

namespace {

class CoreRuleServices final : public RuleServices {
public:
    void runLine(UString const& line) override;
    bool mayRunLine(UString const& line) override;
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
};

void CoreRuleServices::runLine(UString const& line)
{
    ::parseLine(line);
}

bool CoreRuleServices::mayRunLine(UString const& line)
{
    return getConsole().mayRun(parseCommand(line));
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

bool CoreRuleServices::videoSignalLost(UString const&)
{
    return false;
}

bool CoreRuleServices::motionInArea(UString const&, std::array<std::uint8_t, 198> const&)
{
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

std::optional<std::vector<bool>> CoreRuleServices::connectionsLost(UString const&)
{
    return std::nullopt;
}

bool CoreRuleServices::recordingErrorOpen()
{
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

bool CoreRuleServices::keyPressed(int)
{
    return false;
}

} // namespace

RuleServices& coreRuleServices()
{
    static CoreRuleServices services;
    return services;
}

} // namespace dvr
