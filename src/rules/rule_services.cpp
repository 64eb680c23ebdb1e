// The stand-in of the rule services.
#include "rules/rule_services.h"

namespace dvr {

namespace {

// Answers each question of the rules engine with false, none, an empty name or a null signal,
// reading no argument and keeping no state. A line is therefore neither permitted nor run, and
// since storingLogin gives none, no login is offered under which action lines could be stored.
// Conditions that ask here stay untrue, which matches answers() being false for each Probe. One
// static instance serves all callers through standIn(), and the registration beside it is made
// during static initialisation.
class RuleServicesStandIn final : public RuleServices {
public:
    bool runLineAs(UString const&, UString const&) override { return false; }
    bool mayRunLine(UString const&) override { return false; }
    std::optional<UString> storingLogin() override { return std::nullopt; }
    EventSignal* eventSignal() override { return nullptr; }
    UString cameraObjectName(UString const&) override { return UString(); }
    std::optional<int> settingI(UString const&, UString const&, UString const&) override { return std::nullopt; }
    bool isIntegerSetting(UString const&, UString const&, UString const&) override { return false; }
    bool digitalInput(UString const&, int) override { return false; }
    bool videoSignalLost(UString const&) override { return false; }
    bool motionInArea(UString const&, std::array<std::uint8_t, 198> const&) override { return false; }
    bool internalButtonPressed(UString const&) override { return false; }
    std::optional<int> counterValue(UString const&) override { return std::nullopt; }
    bool analyticsDetected(UString const&) override { return false; }
    std::optional<std::vector<bool>> connectionsLost(UString const&) override { return std::nullopt; }
    bool recordingErrorOpen() override { return false; }
    bool vehicleOverstayed(UString const&, std::int64_t) override { return false; }
    bool consumePlatePermit(UString const&, UString const&, int) override { return false; }
    bool keyPressed(int) override { return false; }
    bool answers(Probe) override { return false; }
};

// Defined above the registration, so it is initialised first. The interface's destructor is
// protected, so the instance is static and not deleted through a RuleServices pointer.
RuleServicesStandIn s_ruleServicesStandIn;
ServiceRegistration const s_ruleServicesRegistration = ServiceRegistration::of<RuleServices>();

} // namespace

RuleServices& RuleServices::standIn()
{
    return s_ruleServicesStandIn;
}

} // namespace dvr
