// A camera's PTZ dome: made from the camera's dome settings, driven by "dome" commands after their
// rights check, and walked through a preset list by the patrol.
#include "devices/camera_ptz.h"

#include "devices/camera.h"

#include "devices/device_services.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "rules/rule_set.h"
#include "runtime/login_state.h"
#include "serial/dome.h"
#include "tools/command.h"

#include <cstdio>
#include <string>
#include <vector>

using dvr::US;

namespace {

// Steers a camera's dome for users and for a timed patrol. A dome command passes the rights check
// in handleDomeCommand, and the serial path then runs it under m_domeLock, where getDome makes the
// dome on first need. The patrol does not touch the dome itself: step picks the next preset and
// queues a command that carries "patrol" as its last word. m_holdUntil links the two, since a
// user's command sets it anew and step waits until it is reached.
constexpr int s_ruleDepth = 64;

std::int32_t nowSeconds()
{
    return dvrTime::now().secs();
}

// The rule a setting names: null when the setting is empty or names no rule.
dvrSharedObject<dvrRule> namedRule(dvr::UString const& name)
{
    if (name.empty() || g_ruleset == nullptr)
        return {};
    return g_ruleset->getRuleByName(name);
}

// The fields of a patrol list cut at "|": an empty field between two delimiters counts, a delimiter
// at the very end adds none, and the empty list has no fields.
std::vector<std::string> patrolFields(std::string const& list)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // "3|10|5|20" gives four fields. For "3|10|" the start reaches the end of the text after the
    // second field, so the loop stops without an empty third.
    while (start < list.size()) {
        std::size_t const end = list.find('|', start);
        if (end == std::string::npos) {
            fields.push_back(list.substr(start));
            break;
        }
        fields.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

} // namespace

dvrCameraPtz::dvrCameraPtz(dvrCamera& camera) : m_camera(camera) {}

dvrCameraPtz::~dvrCameraPtz() = default;

bool dvrCameraPtz::ptzEnabled() const
{
    return m_camera.getSettingSet()->getS(US("dometype")) != US("--none--");
}

dvrDome* dvrCameraPtz::getDome()
{
    // The lock must be recursive: runSerialCommand already holds it when it calls this, and
    // setDome below takes it once more.
    std::lock_guard<std::recursive_mutex> const locker(m_domeLock);
    if (!m_dome) {
        dvrSettingSet const& settings = *m_camera.getSettingSet();
        // The answer is not needed: if no dome results, m_dome stays null and the next call tries
        // again.
        setDome(settings.getS(US("domecom")), settings.getI(US("domeaddr")), settings.getS(US("dometype")));
    }
    return m_dome.get();
}

int dvrCameraPtz::setDome(dvr::UString const& port, int address, dvr::UString const& type)
{
    if (port.empty() || type.empty())
        return -1;
    std::lock_guard<std::recursive_mutex> const locker(m_domeLock);
    // Destroys the old dome before create runs, so this camera does not hold two domes on one port
    // at the same time.
    m_dome.reset();
    m_dome = dvrDome::create(port, address, type);
    return 1;
}

void dvrCameraPtz::releaseDome()
{
    std::lock_guard<std::recursive_mutex> const locker(m_domeLock);
    m_dome.reset();
}

void dvrCameraPtz::applyDomeSetting(dvrCommand const& command)
{
    dvr::UString const& name = command.param[2];
    if (name != US("domecom") && name != US("dometype"))
        return;
    dvrSettingSet& settings = *m_camera.getSettingSet();
    dvr::UString const type = settings.getS(US("dometype"));
    // Port, address and type come from the settings and not from the command, so the new value
    // must already be stored when this is called.
    setDome(settings.getS(US("domecom")), settings.getI(US("domeaddr")), type);
    // Changed through the setting commands, so that their dependent settings and observers follow.
    bool const ptz = type != US("--none--");
    // "--none--" clears both flags, "network" sets ptz_enabled alone, and a serial type such as
    // one served by dvrDome sets both.
    bool const serial = ptz && type != US("network");
    // Compared first, so that an unchanged flag sends no setting command.
    if ((settings.getI(US("ptz_enabled")) != 0) != ptz)
        settings.setB(US("ptz_enabled"), ptz ? 1 : 0);
    if ((settings.getI(US("serial_ptz_enabled")) != 0) != serial)
        settings.setB(US("serial_ptz_enabled"), serial ? 1 : 0);
}

bool dvrCamera::handleDomeCommand(dvrCommand const& command)
{
    // Every command is checked, also those that name themselves patrol commands: the patrol queues
    // its own under the system login, and a user's word must not open the dome to anyone.
    bool const gotoPreset = command.param[1] == US("preset") && command.param[2] == US("goto");
    if (!dvr::loginHasRights(gotoPreset ? US("c_preset") : US("c_ptz")))
        return false;
    // The word sits at index 4 of the command that step builds: camera, preset, goto, number,
    // patrol. Without this test a patrol move would replace its own dwell time with the user
    // timeout.
    if (command.param[4] != US("patrol"))
        m_ptz.holdForUser();
    return doDomeCommand(command);
}

bool dvrCamera::doDomeCommand(dvrCommand const& command)
{
    return m_ptz.runSerialCommand(command);
}

bool dvrCamera::shouldPatrol() const
{
    return m_ptz.shouldPatrol();
}

bool dvrCamera::updatePatrol()
{
    return m_ptz.step();
}

void dvrCameraPtz::holdForUser()
{
    // Set outright, so it replaces whatever is left of the current preset's dwell time.
    m_holdUntil = nowSeconds() + m_camera.getSettingSet()->getI(US("ptz_patrol_timeout"));
}

void dvrCameraPtz::restart()
{
    m_position = 0;
    m_holdUntil = nowSeconds() + 10;
}

bool dvrCameraPtz::runSerialCommand(dvrCommand const& command)
{
    // Held until the command is done, because dome is a bare pointer that setDome or releaseDome
    // on another thread would otherwise destroy in mid-use.
    std::lock_guard<std::recursive_mutex> const locker(m_domeLock);
    dvrSettingSet& settings = *m_camera.getSettingSet();
    dvrDome* const dome = getDome();
    if (dome == nullptr) {
        for (char const* name : {"ptz_pan", "ptz_tilt", "ptz_zoom"})
            settings.setI(dvr::UString::fromUTF8(name), 0);
        return false;
    }
    unsigned const count = command.params;
    if (count <= 1)
        return false;
    dvr::UString const& verb = command.param[1];
    dvr::UString const& word = command.param[2];
    auto const number = [&command](unsigned index) { return atoi(command.param[index]); };

    if (verb == US("ptz")) {
        // The count includes the camera's name at index 0, so a move with pan, tilt and zoom has
        // five parameters.
        if (count < 5)
            return false;
        // The speed settings are tenths: a pan of 50 at speed 5 becomes 25. Multiplying first
        // keeps small values alive, as 5 * 3 / 10 is 1 while 3 / 10 alone would be 0.
        dome->pan_tilt_zoom(number(2) * settings.getI(US("domexspeed")) / 10,
                            number(3) * settings.getI(US("domeyspeed")) / 10,
                            number(4) * settings.getI(US("domezspeed")) / 10);
        // Stores what the dome reports after the move, not the values asked for.
        settings.setI(US("ptz_pan"), dome->getPan());
        settings.setI(US("ptz_tilt"), dome->getTilt());
        settings.setI(US("ptz_zoom"), dome->getZoom());
    } else if (verb == US("preset")) {
        if (count < 4)
            return false;
        if (word == US("store"))
            dome->storePreset(number(3));
        else if (word == US("goto"))
            dome->gotoPreset(number(3));
    } else if (verb == US("text")) {
        if (count < 3)
            return false;
        if (word == US("clear"))
            dome->clearText();
        else if (word == US("set") && count >= 5 && !command.param[4].empty())
            dome->setText(number(3), command.param[4].getUTF8()[0]);
    } else if (verb == US("focus")) {
        dome->focus(number(2));
    } else if (verb == US("iris")) {
        dome->iris(number(2));
    } else if (verb == US("menu") || verb == US("onoff")) {
        dome->special(verb);
    } else if (verb == US("pattern")) {
        if (word == US("start"))
            dome->patternStart();
        else if (word == US("stop"))
            dome->patternStop();
        else if (word == US("run"))
            dome->patternRun();
    } else {
        // A verb not handled above goes to the dome as one text: the parameters "aux", "3" and
        // "on" become "aux 3 on".
        std::string text = verb.getUTF8();
        for (unsigned i = 2; i < count && i < dvrCommand::maxParams; ++i)
            text += ' ' + command.param[i].getUTF8();
        dome->special(dvr::UString::fromUTF8(text));
    }
    return true;
}

bool dvrCameraPtz::shouldPatrol() const
{
    dvrSettingSet const& settings = *m_camera.getSettingSet();
    if (settings.getI(US("ptz_patrol_enable")) == 0)
        return false;
    dvrSharedObject<dvrRule> const rule = namedRule(settings.getS(US("ptz_patrol_rule")));
    return !rule || rule->isTrue(s_ruleDepth);
}

// True means that the patrol is on, even when nothing moves this time; false means that it is off
// or that its list cannot be used.
bool dvrCameraPtz::step()
{
    dvrSettingSet const& settings = *m_camera.getSettingSet();
    // Both the switch and the number of the list: 0 is off, 2 reads "ptz_patrol2".
    int const list = settings.getI(US("ptz_patrol_enable"));
    if (list == 0)
        return false;
    std::int32_t const now = nowSeconds();
    if (now < m_holdUntil)
        return true;
    // Leaves position and hold time alone, so the patrol goes on from the same place once the rule
    // holds again.
    if (dvrSharedObject<dvrRule> const rule = namedRule(settings.getS(US("ptz_patrol_rule")));
        rule && !rule->isTrue(s_ruleDepth))
        return true;

    std::vector<std::string> const fields =
        patrolFields(settings.getS(dvr::UString::fromUTF8("ptz_patrol" + std::to_string(list))).getUTF8());
    // The list is made of pairs, a preset and its seconds, so an odd number of fields cannot be
    // used.
    if (fields.empty() || fields.size() % 2 != 0)
        return false;
    auto const pairs = static_cast<std::int32_t>(fields.size() / 2);
    // Worked out in a local variable, so that readers of the atomic see no index past the list.
    // With three pairs 1 is followed by 2 and then 0; a list that has been shortened also starts
    // over at 0.
    std::int32_t position = m_position + 1;
    if (position >= pairs || position < 0)
        position = 0;
    m_position = position;
    auto const field = [&fields](std::size_t index) { return atoi(dvr::UString::fromUTF8(fields[index])); };
    int const preset = field(2 * static_cast<std::size_t>(position));
    // In "3|10|5|20" position 1 reads fields 2 and 3: preset 5, held for 20 seconds from now.
    m_holdUntil = now + field(2 * static_cast<std::size_t>(position) + 1);

    // The name travels as one parameter: a name with blanks cannot add words to the command.
    dvrCommand command(US("dome"));
    command << m_camera.getName() << US("preset") << US("goto") << preset << US("patrol");
    {
        // The block ends the system login right after the command is queued, so nothing later in
        // the step runs with its rights.
        dvr::LoginState::SystemScope const system;
        dvr::deviceServices().queueCommand(command);
    }
    std::fprintf(stderr, "dome %s preset goto %d patrol\n", m_camera.getName().getUTF8().c_str(), preset);
    return true;
}
