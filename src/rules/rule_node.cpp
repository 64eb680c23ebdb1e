// Rule nodes: their fields, types, conditions and actions.
#include "rules/rule_node.h"

#include "basics/url_encoding.h"
#include "objects/core_services.h"
#include "objects/object.h"
#include "rules/rule.h"
#include "rules/rule_services.h"
#include "rules/rule_set.h"
#include "runtime/hex_tools.h"
#include "runtime/login_state.h"
#include "tools/brand.h"
#include "tools/time.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include <regex.h>

#include <array>
#include <atomic>
#include <ctime>
#include <optional>

using dvr::UString;

namespace {

// Evaluates a single condition of a rule, or runs a single action line. isTrue takes a snapshot of
// the fields, lets evaluate pick the test for the node's type and reports a changed result to
// observers. Plates and messages arrive between evaluations and wait in a list and a counter, each
// under its own lock, until a test takes them. Setters check and store a value together with the
// login its action lines run as, then request a save. m_lock guards the fields and is released
// before rule services, other rules or observers are called. m_holdStamp is shared by several
// tests, each with its own meaning for it.
std::atomic<int> s_nextId{0};

UString translatedName(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

std::int64_t nowMillis()
{
    return dvrTime::now().toMilliSeconds();
}

// The text before the first separator (all of it without one) and the text after it (empty).
std::pair<std::string, std::string> splitAt(std::string const& text, char separator)
{
    std::size_t const at = text.find(separator);
    if (at == std::string::npos)
        return {text, std::string()};
    // Only the first separator counts: "a|b|c" gives "a" and "b|c".
    return {text.substr(0, at), text.substr(at + 1)};
}

// Words separated by blanks, tabs, carriage returns and line feeds.
std::vector<std::string> blankSeparatedWords(std::string const& text)
{
    std::vector<std::string> words;
    std::size_t position = 0;
    while ((position = text.find_first_not_of(" \t\r\n", position)) != std::string::npos) {
        std::size_t const end = std::min(text.find_first_of(" \t\r\n", position), text.size());
        words.push_back(text.substr(position, end - position));
        position = end;
    }
    return words;
}

bool holdsLineBreak(UString const& text)
{
    // The explicit length puts the NUL character into the search set; a plain literal would end
    // before it. Values are written into line-based create strings, where a line break would end
    // the line early.
    return text.getUTF8().find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The login to keep with these action lines when the calling login may store them: the system
// always (empty); any other login only when it can be asked again when the rule fires (a user
// account, or god mode) and the console would run both the launch and the release line for it now.
// The check is the one the lines meet again when they run (dvr::RuleServices::runLineAs).
std::optional<UString> storingLoginFor(UString const& value)
{
    if (dvr::LoginState::current().forceAdminMode)
        return UString();
    dvr::RuleServices& services = dvr::ruleServices();
    std::optional<UString> login = services.storingLogin();
    if (!login)
        return std::nullopt;
    auto const [launch, release] = splitAt(value.getUTF8(), '|');
    // An empty optional refuses the value, while an empty login inside the optional stands for the
    // system. A value without "|" has an empty release line, and that empty text is put to
    // mayRunLine too, so both answers must be yes.
    if (!services.mayRunLine(UString::fromUTF8(launch)) || !services.mayRunLine(UString::fromUTF8(release)))
        return std::nullopt;
    return login;
}

// These types share the hold in heldTest: once true, they stay true for the node's duration. The
// remaining conditions are handled in evaluate, some with their own use of the duration. A type
// added here also needs a case in reallyTrue, or its test is false.
bool isHeldTest(dvrRuleType type)
{
    switch (type) {
    case DVR_RULE_DIGITALINPUT:
    case DVR_RULE_OTHERRULE:
    case DVR_RULE_VIDEOLOSS:
    case DVR_RULE_MOTION:
    case DVR_RULE_AREAMOTION:
    case DVR_RULE_PLATE:
    case DVR_RULE_AREATIME:
    case DVR_RULE_BUTTON:
    case DVR_RULE_MOTIONDETECTOR:
    case DVR_RULE_ALERTLINE:
    case DVR_RULE_COUNTER:
    case DVR_RULE_TAMPERING:
    case DVR_RULE_MESSAGE:
    case DVR_RULE_KEY:
        return true;
    default:
        return false;
    }
}

// Durations are widened before they are scaled, so no duration overflows.
std::int64_t durationMillis(int seconds)
{
    return static_cast<std::int64_t>(seconds) * 1000;
}

std::optional<int> globalI(char const* name)
{
    return dvr::ruleServices().settingI(dvr::US("global"), UString(), UString::fromASCII(name));
}

} // namespace

// fetch_add returns the value before the increment, so ids start at 0 and threads creating nodes
// at the same time get different ones.
int NEWID()
{
    return s_nextId.fetch_add(1);
}

// The calendar is laid out hour by hour with seven days in each, 168 places in all. Tuesday at 14
// is 7 * 14 + 1 = 99.
int calendarIndex(int hour, int weekdayFromMonday)
{
    return 7 * hour + weekdayFromMonday;
}

bool calendarMatchesNow(UString const& calendar)
{
    std::time_t const now = dvrTime::now().secs();
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return false;
    // tm_wday counts Sunday as 0, but the calendar's week starts on Monday. Sunday becomes 7 and,
    // after the subtraction, the last of the seven places.
    int const weekday = local.tm_wday == 0 ? 7 : local.tm_wday; // Sunday counts as 7
    std::size_t const index = static_cast<std::size_t>(calendarIndex(local.tm_hour, weekday - 1));
    std::string const& text = calendar.getUTF8();
    // A calendar that is too short is false for the hours it does not cover.
    return index < text.size() && text[index] == 'A';
}

dvrRuleNode::BooleanOperation ruleIntToBool(int value)
{
    if (value == 1)
        return dvrRuleNode::Or;
    if (value == 2)
        return dvrRuleNode::Xor;
    // Any number other than 1 and 2, negative ones included, folds as And.
    return dvrRuleNode::And;
}

int ruleBoolToInt(dvrRuleNode::BooleanOperation operation)
{
    return static_cast<int>(operation);
}

dvrRuleNode::dvrRuleNode(dvrRuleType type, int, BooleanOperation operation, int duration) : m_id(NEWID())
{
    // Must come before the assignments below, because setType resets the duration and gives a
    // timer 3600 seconds. The caller's duration then replaces that, even when it is 0. The unnamed
    // second argument is not used; the number starts at 0.
    setType(type);
    std::lock_guard const lock(m_lock);
    m_boolean = operation;
    m_duration = duration;
}

// The copy gets its own id and a fresh notifier base, and carries over the hold stamp and last
// truth, so a running hold goes on in it. The two locks are taken one after the other, not nested.
dvrRuleNode::dvrRuleNode(dvrRuleNode const& other) : dvrNotifier(), m_id(NEWID())
{
    {
        std::lock_guard const lock(other.m_lock);
        m_type = other.m_type;
        m_actionType = other.m_actionType;
        m_boolean = other.m_boolean;
        m_value = other.m_value;
        m_number = other.m_number;
        m_duration = other.m_duration;
        m_holdStamp = other.m_holdStamp;
        m_otherRule = other.m_otherRule;
        m_lastTruth = other.m_lastTruth;
        m_owner = other.m_owner;
    }
    // The cast serves to take the plate lock of a const node; the list itself is only read.
    auto& source = const_cast<dvrRuleNode&>(other);
    std::lock_guard const plates(source.m_plateLock);
    m_plates = source.m_plates;
}

dvrRuleNode::~dvrRuleNode()
{
    // Sent first, while all members are still intact. The slots are disconnected before the plates
    // are cleared, since processEvent could otherwise add to the list afterwards.
    notify(DVR_NOTIFY_DESTROYED);
    m_eventSlot.disconnectAll(dvr::WaitMode::Wait);
    m_messageSlot.disconnectAll(dvr::WaitMode::Wait);
    std::lock_guard const plates(m_plateLock);
    m_plates.clear();
}

dvrRuleType dvrRuleNode::getType() const
{
    std::lock_guard const lock(m_lock);
    return m_type;
}

// Changing the type starts the node afresh: number, stamp and last truth are reset, so the next
// evaluation reports its result whatever it is. A schedule begins with every hour set. A timer
// does not use the text, so its value stays as it was.
void dvrRuleNode::setType(dvrRuleType type)
{
    {
        std::lock_guard const lock(m_lock);
        m_number = 0;
        m_duration = 0;
        m_holdStamp = 0;
        m_otherRule = false;
        m_lastTruth = -1;
        m_type = type;
        if (type == DVR_RULE_SCHEDULE)
            m_value = UString::fromASCII(std::string(168, 'A'));
        else if (type == DVR_RULE_TIMER)
            m_duration = 3600;
        else
            m_value = nothingText();
    }
    // Done with neither m_lock nor m_plateLock held, as a processEvent call in progress needs
    // m_plateLock to finish.
    m_eventSlot.disconnectAll(dvr::WaitMode::Wait);
    if (type == DVR_RULE_PLATE) {
        if (dvr::EventSignal* const events = dvr::ruleServices().eventSignal())
            events->connect(m_eventSlot);
    }
    {
        std::lock_guard const plates(m_plateLock);
        m_plates.clear();
    }
    // Takes m_lock itself, so it has to run after the block above has released it.
    deriveActionType();
    dvr::coreServices().pleaseSaveSettings();
}

dvrRuleNode::BooleanOperation dvrRuleNode::getBoolean() const
{
    std::lock_guard const lock(m_lock);
    return m_boolean;
}

void dvrRuleNode::setBoolean(BooleanOperation operation)
{
    {
        std::lock_guard const lock(m_lock);
        m_boolean = operation;
    }
    dvr::coreServices().pleaseSaveSettings();
}

UString dvrRuleNode::getValueString() const
{
    std::lock_guard const lock(m_lock);
    return m_value;
}

int dvrRuleNode::getValueInt() const
{
    std::lock_guard const lock(m_lock);
    return m_number;
}

int dvrRuleNode::getDuration() const
{
    std::lock_guard const lock(m_lock);
    return m_duration;
}

void dvrRuleNode::setValueInt(int value)
{
    {
        std::lock_guard const lock(m_lock);
        m_number = value;
    }
    dvr::coreServices().pleaseSaveSettings();
}

int dvrRuleNode::lastResult() const
{
    std::lock_guard const lock(m_lock);
    return m_lastTruth;
}

void dvrRuleNode::setDuration(int seconds)
{
    {
        std::lock_guard const lock(m_lock);
        m_duration = seconds;
    }
    dvr::coreServices().pleaseSaveSettings();
}

bool dvrRuleNode::setValues(int value, UString const& text)
{
    if (holdsLineBreak(text))
        return false;
    // For a node that is no action this is an engaged optional with an empty login, so only action
    // lines can be refused here. The check precedes both writes, so a refused text leaves the
    // number unchanged as well.
    std::optional<UString> const login = getType() == DVR_RULE_ACTION ? storingLoginFor(text) : UString();
    if (!login)
        return false;
    {
        std::lock_guard const lock(m_lock);
        m_number = value;
    }
    storeValueString(text, *login);
    return true;
}

bool dvrRuleNode::setValueString(UString const& text)
{
    if (holdsLineBreak(text))
        return false;
    std::optional<UString> const login = getType() == DVR_RULE_ACTION ? storingLoginFor(text) : UString();
    if (!login)
        return false;
    storeValueString(text, *login);
    return true;
}

void dvrRuleNode::storeValueString(UString const& text, UString const& login)
{
    dvrRuleType const type = getType();
    UString value = text;
    if (type == DVR_RULE_MESSAGE) {
        // Must run before the new value is stored, because it compares the new source with the one
        // in the old value.
        subscribeToMessages(getValueString(), text);
    } else if (type == DVR_RULE_PLATE) {
        // A camera named by its legacy name is named by its UUID from now on.
        auto const [gate, camera] = splitAt(text.getUTF8(), '\\');
        UString const cameraText = UString::fromUTF8(camera);
        // The value is a gate and a camera joined by a backslash. The separate search tells a
        // value without the backslash from one whose camera part is empty; the former is stored
        // unchanged, as is a camera name the services cannot resolve.
        if (text.getUTF8().find('\\') != std::string::npos && !dvrObject::isValidUUID(cameraText)) {
            UString const objectName = dvr::ruleServices().cameraObjectName(cameraText);
            if (!objectName.empty() && objectName != cameraText)
                value = UString::fromUTF8(gate + "\\" + objectName.getUTF8());
        }
    }
    {
        std::lock_guard const lock(m_lock);
        // Value and owner change under one lock, so a snapshot for action cannot pair a new line
        // with the previous login.
        m_value = value;
        m_owner = login;
    }
    deriveActionType();
    dvr::coreServices().pleaseSaveSettings();
}

// Follows the source part of a message node's value: a new source name drops the old subscription
// and subscribes to the source of that name, when one exists.
void dvrRuleNode::subscribeToMessages(UString const& previous, UString const& text)
{
    std::string const source = splitAt(text.getUTF8(), ':').first;
    std::lock_guard const lock(m_subscriptionLock);
    // A change of the pattern alone keeps the subscription. When no source was found earlier, the
    // lookup is repeated even for the same name.
    if (m_messageSignal && source == splitAt(previous.getUTF8(), ':').first)
        return;
    m_messageSlot.disconnectAll(dvr::WaitMode::Wait);
    m_messageSignal = dvrSharedObject<dvr::MessageSignal>();
    if (auto const name = UString::tryFromURL(source)) {
        m_messageSignal = dvr::MessageSource::getSource(*name);
        if (m_messageSignal)
            m_messageSignal->connect(m_messageSlot);
    }
}

UString dvrRuleNode::getTypeName() const
{
    dvrRuleType type;
    dvrRuleActionType actionType;
    {
        std::lock_guard const lock(m_lock);
        type = m_type;
        actionType = m_actionType;
    }
    switch (type) {
    case DVR_RULE_ACTION:
        return actionTypeName(actionType);
    case DVR_RULE_KEY:
        return translatedName("Key down");
    // This type and the next are named here because getTypes lists them only while the global
    // setting showanprcontrols is not 0; an existing node needs its name regardless.
    case DVR_RULE_PLATE:
        return translatedName("Plate recognition");
    case DVR_RULE_AREATIME:
        return translatedName("Exceeded time in area");
    default: {
        std::map<int, UString> const types = getTypes();
        auto const found = types.find(type);
        return found == types.end() ? UString() : found->second;
    }
    }
}

std::map<int, UString> dvrRuleNode::getTypes()
{
    struct Entry {
        int type;
        char const* name;
    };
    static constexpr Entry entries[] = {
        {4, "Schedule"},         {5, "Digital input"},     {6, "Another rule"},
        {7, "Loss of video signal"}, {8, "Wait for another rule"}, {9, "Motion detection"},
        {10, "Timer pulse"},     {11, "Setting"},          {12, "Area motion detection"},
        {43, "Connection lost"}, {44, "Recording error"},  {45, "Button pressed"},
        {52, "Message received"}, {53, "Key pressed"},     {49, "Counter"},
        {46, "Motion detector"}, {47, "Alert line"},       {50, "Tampering detector"},
    };
    std::map<int, UString> types;
    for (Entry const& entry : entries)
        types.emplace(entry.type, translatedName(entry.name));
    if (globalI("showanprcontrols").value_or(0) != 0) {
        types.emplace(DVR_RULE_PLATE, translatedName("Plate recognition"));
        types.emplace(DVR_RULE_AREATIME, translatedName("Exceeded time in area"));
    }
    return types;
}

// Copies the fields under one lock, so a test works on values that belong together and can call
// services without holding m_lock.
dvrRuleNode::Settings dvrRuleNode::settings() const
{
    std::lock_guard const lock(m_lock);
    return Settings{m_type, m_value, m_number, m_duration, m_owner};
}

bool dvrRuleNode::isTrue(unsigned depth)
{
    // Each step into a named rule passes depth - 1, so stopping at 0 also keeps the unsigned
    // budget from wrapping around. This exit skips report, leaving the last truth unchanged.
    if (depth == 0) {
        wxLogWarning(wxGetTranslation("Infinite rule recursion (for rule %s) aborted!"), getValueString().getWX());
        return false;
    }
    bool const outcome = evaluate(depth);
    report(outcome);
    return outcome;
}

// The last truth starts at -1, so the first evaluation counts as a change. The notification goes
// out after the lock is released, so an observer may call getters such as lastResult.
void dvrRuleNode::report(bool outcome)
{
    bool changed = false;
    {
        std::lock_guard const lock(m_lock);
        if (m_lastTruth != (outcome ? 1 : 0)) {
            m_lastTruth = outcome ? 1 : 0;
            changed = true;
        }
    }
    if (changed) {
        dvrRuleNotifyData data(outcome);
        notify(DVR_NOTIFY_RULENODE_STATE, &data);
    }
}

bool dvrRuleNode::evaluate(unsigned depth)
{
    Settings const s = settings();
    if (isHeldTest(s.type))
        return heldTest(s, depth);
    switch (s.type) {
    case DVR_RULE_SCHEDULE:
        return calendarMatchesNow(s.value);
    case DVR_RULE_WAITFORRULE:
        return waitForRule(s, depth);
    case DVR_RULE_TIMER:
        return timerPulse();
    case DVR_RULE_SETTING: {
        std::vector<std::string> const words = blankSeparatedWords(s.value.getUTF8());
        // A missing word reads as empty text. "global x" asks for the setting x without an object,
        // while "camera 4 x" asks for x of camera 4. A setting without a value counts as 0 and is
        // false.
        auto const word = [&words](std::size_t i) {
            return i < words.size() ? UString::fromUTF8(words[i]) : UString();
        };
        if (word(0) == dvr::US("global"))
            return dvr::ruleServices().settingI(word(0), UString(), word(1)).value_or(0) != 0;
        if (word(0) != dvr::US("camera") && word(0) != dvr::US("device") && word(0) != dvr::US("user"))
            return false;
        return dvr::ruleServices().settingI(word(0), word(1), word(2)).value_or(0) != 0;
    }
    case DVR_RULE_CONNECTIONLOST:
        return connectionLost(s);
    case DVR_RULE_RECORDINGERROR:
        return dvr::ruleServices().recordingErrorOpen();
    default:
        return false;
    }
}

// Keeps a true result for the duration, counted from the last test that succeeded. With a duration
// of 5 and success at 10000 ms, the answer is true through 14999 and the test runs again at 15000.
// During the hold no test runs, so waiting plates and messages stay where they are. A failed test
// sets the stamp to 0.
bool dvrRuleNode::heldTest(Settings const& s, unsigned depth)
{
    {
        std::lock_guard const lock(m_lock);
        if (nowMillis() < m_holdStamp + durationMillis(s.duration))
            return true;
    }
    bool test = false;
    if (s.type == DVR_RULE_OTHERRULE) {
        dvrRuleSet* const rules = g_ruleset;
        dvrSharedObject<dvrRule> const rule = rules != nullptr ? rules->getRuleByName(s.value) : dvrSharedObject<dvrRule>();
        if (!rule)
            return false; // the stamp stays as it was
        // The number is the wanted truth of the other rule: 1 asks for true, 0 for false, and any
        // other number matches neither.
        test = (rule->isTrue(depth - 1) ? 1 : 0) == s.number;
    } else {
        test = reallyTrue(s);
    }
    std::lock_guard const lock(m_lock);
    m_holdStamp = test ? nowMillis() : 0;
    return test;
}

// The reverse of a hold: true only after the other rule has shown the wanted truth for the whole
// duration. m_otherRule remembers the previous answer, so only the change to the wanted truth sets
// the stamp. With a duration of 3 and a change seen at 20000 ms, the answer is false through 22999
// and true from 23000. An interruption seen by an evaluation starts the wait again.
bool dvrRuleNode::waitForRule(Settings const& s, unsigned depth)
{
    dvrRuleSet* const rules = g_ruleset;
    dvrSharedObject<dvrRule> const rule = rules != nullptr ? rules->getRuleByName(s.value) : dvrSharedObject<dvrRule>();
    if (!rule)
        return false;
    bool const wanted = (rule->isTrue(depth - 1) ? 1 : 0) == s.number;
    std::int64_t const now = nowMillis();
    std::lock_guard const lock(m_lock);
    if (wanted && !m_otherRule)
        m_holdStamp = now;
    m_otherRule = wanted;
    if (now < m_holdStamp + durationMillis(s.duration))
        return false;
    return wanted;
}

bool dvrRuleNode::timerPulse()
{
    // The stamp is in whole seconds here, unlike the milliseconds of the other tests.
    std::int64_t const now = dvrTime::now().secs();
    std::lock_guard const lock(m_lock);
    // A fresh node has stamp 0 and number 0, so with the default of 3600 its first evaluation
    // turns it to 1 at once, and it turns back after an hour. One evaluation flips at most once,
    // however many periods have passed.
    if (now - m_holdStamp >= m_duration) {
        m_number = 1 - m_number;
        m_holdStamp = now;
    }
    return m_number == 1;
}

bool dvrRuleNode::connectionLost(Settings const& s)
{
    std::vector<std::string> const words = blankSeparatedWords(s.value.getUTF8());
    if (words.empty() || UString::fromUTF8(words[0]) == nothingText())
        return false;
    std::optional<std::vector<bool>> const items = dvr::ruleServices().connectionsLost(UString::fromUTF8(words[0]));
    if (!items)
        return false;
    std::int64_t const now = nowMillis();
    std::lock_guard const lock(m_lock);
    bool lossSeen = false;
    for (bool const lost : *items) {
        if (!lossSeen && !lost)
            continue;
        lossSeen = true;
        // Stamp 0 means that no loss is being timed. The first sighting only starts the clock, and
        // a pass without any loss sets it back to 0. With a duration of 10 and a loss first seen
        // at 50000 ms, the answer turns true at 60001, as the comparison is strict.
        if (m_holdStamp == 0) {
            m_holdStamp = now;
            continue;
        }
        if (now > m_holdStamp + durationMillis(s.duration))
            return true;
    }
    if (!lossSeen)
        m_holdStamp = 0;
    return false;
}

bool dvrRuleNode::plateRecognised(Settings const& s)
{
    std::string const& value = s.value.getUTF8();
    if (value == "!")
        return false;
    std::string gate;
    std::string camera;
    if (value.find('\\') != std::string::npos)
        std::tie(gate, camera) = splitAt(value, '\\');
    std::vector<dvrSharedObject<dvr::Event const>> taken;
    {
        std::lock_guard const plates(m_plateLock);
        // Swapping empties the queue in one step, so each plate is looked at by one evaluation,
        // whether it matches or not. The permit lookups then run without the lock and do not hold
        // up processEvent.
        taken.swap(m_plates);
    }
    bool const anyPlate = UString::fromUTF8(gate) == translatedName("Any license plate");
    for (dvrSharedObject<dvr::Event const> const& event : taken) {
        auto const* const plate = dynamic_cast<dvr::PlateEvent const*>(&*event);
        if (plate == nullptr || plate->getCameraName().getUTF8() != camera)
            continue;
        // Any plate from the right camera is enough here, so no permit is consumed. One match ends
        // the search, and the rest of the taken plates go with it.
        if (anyPlate)
            return true;
        int const tolerance = globalI("anprmissinglettertolerance").value_or(0);
        if (dvr::ruleServices().consumePlatePermit(UString::fromUTF8(gate), plate->get(), tolerance))
            return true;
    }
    return false;
}

// Asks the test itself, past any hold, and leaves stamp and last truth alone. It still uses up
// what the test takes: queued plates and the message count. Nodes that name another rule answer
// false.
bool dvrRuleNode::isReallyTrue()
{
    Settings const s = settings();
    return isHeldTest(s.type) && s.type != DVR_RULE_OTHERRULE && reallyTrue(s);
}

// Follows the choices reallyTrue makes and names the question the node depends on, without asking
// it. The any-plate choice is settled in plateRecognised without a permit, so it yields nothing. A
// change to when those tests call the services belongs here too.
std::optional<dvr::RuleServices::Probe> dvrRuleNode::probeAsked() const
{
    using Probe = dvr::RuleServices::Probe;
    Settings const s = settings();
    std::string const& value = s.value.getUTF8();
    switch (s.type) {
    case DVR_RULE_AREAMOTION:
        return Probe::AreaMotion;
    case DVR_RULE_AREATIME:
        return value != "!" ? std::optional(Probe::VehicleOverstay) : std::nullopt;
    case DVR_RULE_PLATE: {
        std::string const gate = splitAt(value, '\\').first;
        if (value == "!" || value.find('\\') == std::string::npos || gate.empty() ||
            UString::fromUTF8(gate) == translatedName("Any license plate"))
            return std::nullopt;
        return Probe::GatePermit;
    }
    default:
        return std::nullopt;
    }
}

bool dvrRuleNode::reallyTrue(Settings const& s)
{
    dvr::RuleServices& services = dvr::ruleServices();
    auto const [before, after] = splitAt(s.value.getUTF8(), '|');
    switch (s.type) {
    case DVR_RULE_DIGITALINPUT:
        return services.digitalInput(s.value, s.number);
    case DVR_RULE_VIDEOLOSS:
        return services.videoSignalLost(s.value);
    case DVR_RULE_MOTION:
        return services.settingI(dvr::US("camera"), s.value, dvr::US("motion_detected")).value_or(0) != 0;
    case DVR_RULE_AREAMOTION: {
        std::array<std::uint8_t, 198> area{};
        // Two digits make one byte, so at most 396 digits are passed on for the 198 bytes. The
        // array starts zeroed.
        std::string const digits = after.substr(0, 2 * area.size());
        dvr::hexdecode(digits.c_str(), area.data(), static_cast<unsigned>(area.size()));
        return services.motionInArea(UString::fromUTF8(before), area);
    }
    case DVR_RULE_PLATE:
        return plateRecognised(s);
    case DVR_RULE_AREATIME:
        return s.value.getUTF8() != "!" && services.vehicleOverstayed(s.value, dvrTime::now().secs());
    case DVR_RULE_BUTTON:
        if (before == "internalbutton")
            return services.internalButtonPressed(UString::fromUTF8(after));
        // The number selects the setting: 2 asks the camera for "extra2".
        return services.settingI(dvr::US("camera"), s.value, UString::fromUTF8("extra" + std::to_string(s.number)))
                   .value_or(0) != 0;
    case DVR_RULE_MOTIONDETECTOR:
    case DVR_RULE_ALERTLINE:
    case DVR_RULE_TAMPERING:
        // The value is a camera and a detector joined by "|". Without a detector, or with a camera
        // that the services cannot name, the answer is false and the detector is not asked.
        if (after.empty() || services.cameraObjectName(UString::fromUTF8(before)).empty())
            return false;
        return services.analyticsDetected(UString::fromUTF8(after));
    case DVR_RULE_COUNTER: {
        std::optional<int> const count = services.counterValue(UString::fromUTF8(after));
        // True from the threshold upwards: with the number 5, a count of 5 or 8 is true and 4 is
        // false. A counter without a value is false.
        return count && *count >= s.number;
    }
    case DVR_RULE_MESSAGE: {
        std::lock_guard const messages(m_messageLock);
        int const count = m_messageCount;
        // Reading resets the count, so three messages between two evaluations give one true
        // result, and the next test is false unless another arrives. The node's duration can
        // stretch that single result.
        m_messageCount = 0;
        return count > 0;
    }
    case DVR_RULE_KEY:
        return services.keyPressed(s.number);
    default:
        return false;
    }
}

void dvrRuleNode::processEvent(dvrSharedObject<dvr::Event const> const& event)
{
    if (!event || dynamic_cast<dvr::PlateEvent const*>(&*event) == nullptr)
        return;
    std::lock_guard const plates(m_plateLock);
    // The event is only queued; whether it matches is decided at the next evaluation. The stored
    // handle keeps the event until then.
    m_plates.push_back(event);
}

void dvrRuleNode::onMessageReceived(dvr::MessageSource const*, UString const& text)
{
    // The pattern is read from the current value and compiled for each message, so an edited
    // pattern applies at once although subscribeToMessages keeps the subscription. It matches
    // anywhere in the text unless it is anchored.
    auto const pattern = UString::tryFromURL(splitAt(getValueString().getUTF8(), ':').second);
    if (!pattern)
        return;
    regex_t compiled;
    if (regcomp(&compiled, pattern->getUTF8().c_str(), REG_EXTENDED | REG_NOSUB) != 0)
        return;
    bool const matched = regexec(&compiled, text.getUTF8().c_str(), 0, nullptr, 0) == 0;
    regfree(&compiled);
    if (!matched)
        return;
    std::lock_guard const messages(m_messageLock);
    ++m_messageCount;
}

bool dvrRuleNode::action(bool launch) const
{
    Settings const s = settings();
    if (s.type != DVR_RULE_ACTION)
        return false;
    // The line goes to the console as UTF-8, whatever the process locale can represent.
    auto const [launchLine, releaseLine] = splitAt(s.value.getUTF8(), '|');
    std::string const& line = launch ? launchLine : releaseLine;
    if (!line.empty())
        dvr::ruleServices().runLineAs(s.owner, UString::fromUTF8(line));
    // True says that the node is an action, not that a line ran: an empty release line runs
    // nothing and still gives true.
    return true;
}

std::map<int, UString> dvrRuleNode::getActionTypes()
{
    return actionTypeNames();
}

dvrRuleActionType dvrRuleNode::getActionType() const
{
    std::lock_guard const lock(m_lock);
    return m_actionType;
}

// The launch part alone decides the kind. storeActionValue does not call this, so editing a
// parameter keeps the kind even when the new line would derive to another one.
void dvrRuleNode::deriveActionType()
{
    std::lock_guard const lock(m_lock);
    m_actionType = m_type == DVR_RULE_ACTION
                       ? deriveActionTypeFromCommand(UString::fromUTF8(splitAt(m_value.getUTF8(), '|').first))
                       : dvrRuleActionType(-1);
}

bool dvrRuleNode::storeActionValue(UString const& text)
{
    std::optional<UString> const login = storingLoginFor(text);
    if (!login)
        return false;
    {
        std::lock_guard const lock(m_lock);
        m_value = text;
        m_owner = *login;
    }
    dvr::coreServices().pleaseSaveSettings();
    return true;
}

bool dvrRuleNode::setActionType(dvrRuleActionType kind)
{
    if (kind < 0 || kind >= DVR_RULE_ACTION_LAST)
        return false;
    UString previousValue;
    UString value;
    dvrRuleActionType previousKind;
    {
        std::lock_guard const lock(m_lock);
        previousKind = m_actionType;
        previousValue = m_value;
        value = m_value;
    }
    // A change of kind drops the old value, release part included, and starts from defaults; only
    // an email begins with a subject. Going from no kind to a digital output gives "set device _
    // DIO_ int -1". With the kind unchanged, the line is read and rebuilt, which fills in missing
    // parameters.
    if (kind != previousKind) {
        if (kind == DVR_RULE_ACTION_EMAIL) {
            std::string const subject =
                UString::format(translatedName("Notification from %s"), getProductName()).getUTF8();
            value = UString::fromUTF8("email subject=" + dvr::urlEncode(subject.c_str()));
        } else {
            value = UString();
        }
    }
    // The launch line rebuilt from its form, the release part kept when it is not empty.
    auto const [launch, release] = splitAt(value.getUTF8(), '|');
    UString const line = buildActionLine(kind, readActionForm(kind, UString::fromUTF8(launch)));
    UString const built = UString::fromUTF8(line.getUTF8() + (release.empty() ? "" : "|" + release));
    // The check comes before anything is stored, so a refusal leaves kind, value and owner as they
    // were.
    std::optional<UString> const login = storingLoginFor(built);
    if (!login)
        return false;
    {
        std::lock_guard const lock(m_lock);
        m_actionType = kind;
        m_value = built;
        m_owner = *login;
    }
    dvr::coreServices().pleaseSaveSettings();
    return true;
}

dvrRuleActionForm dvrRuleNode::getActionParameters(bool release) const
{
    dvrRuleActionType kind;
    UString value;
    {
        std::lock_guard const lock(m_lock);
        kind = m_actionType;
        value = m_value;
    }
    auto const [launchLine, releaseLine] = splitAt(value.getUTF8(), '|');
    std::string const& line = release ? releaseLine : launchLine;
    // An empty launch line still goes on for a command, whose form then has an empty "command"
    // entry; other empty lines give an empty form.
    if (kind < 0 || (line.empty() && (release || kind != DVR_RULE_ACTION_COMMAND)))
        return dvrRuleActionForm();
    return readActionForm(kind, UString::fromUTF8(line));
}

bool dvrRuleNode::setActionSetting(UString const& name, UString const& value, bool release)
{
    // "|" separates launch from release, so a value holding one would move the boundary between
    // them.
    if (value.getUTF8().find_first_of(std::string("|\r\n\0", 4)) != std::string::npos)
        return false;
    dvrRuleActionType kind;
    UString current;
    {
        std::lock_guard const lock(m_lock);
        kind = m_actionType;
        current = m_value;
    }
    auto const [launchPart, releasePart] = splitAt(current.getUTF8(), '|');
    dvrRuleActionForm form = getActionParameters(release);
    // Word kinds are split at spaces, so other values get underscores instead. A command is the
    // whole line, and the remaining names belong to parameter-string kinds, which are not read
    // word by word.
    static constexpr char const* keepSpaces[] = {"command", "subject", "recipients", "message", "cameras",
                                                 "serialtext"};
    bool spaced = false;
    for (char const* keep : keepSpaces)
        spaced = spaced || name.getUTF8() == keep;
    std::string text = value.getUTF8();
    if (!spaced)
        std::replace(text.begin(), text.end(), ' ', '_');
    // An empty name changes no entry and just rebuilds the line with its defaults, which
    // enableReleaseAction relies on.
    if (!name.empty())
        form[name] = UString::fromUTF8(text);
    std::string const line = buildActionLine(kind, std::move(form)).getUTF8();
    // A release edit writes the bar even when the line is empty; a launch edit keeps it only when
    // a release line follows. Setting the release preset to 2 on "dome 4 preset goto 1" gives
    // "dome 4 preset goto 1|dome _ preset goto 2".
    std::string const built = release ? launchPart + "|" + line
                                      : line + (releasePart.empty() ? std::string() : "|" + releasePart);
    return storeActionValue(UString::fromUTF8(built));
}

bool dvrRuleNode::setLaunchActionSetting(UString const& name, UString const& value)
{
    return setActionSetting(name, value, false);
}

bool dvrRuleNode::setReleaseActionSetting(UString const& name, UString const& value)
{
    return setActionSetting(name, value, true);
}

bool dvrRuleNode::enableReleaseAction()
{
    return setActionSetting(UString(), UString(), true);
}

void dvrRuleNode::disableReleaseAction()
{
    UString const value = getValueString();
    std::size_t const bar = value.getUTF8().find('|');
    // Without a bar there is nothing to cut, so no value is stored and no save is requested.
    if (bar != std::string::npos)
        storeActionValue(UString::fromUTF8(value.getUTF8().substr(0, bar)));
}

UString dvrRuleNode::getOwner() const
{
    std::lock_guard const lock(m_lock);
    return m_owner;
}

// Call it after the value is set, because storing a value replaces the owner. A space or line
// break is refused since the owner is written as the last word of a "ruleowner" line.
bool dvrRuleNode::setOwner(UString const& login)
{
    if (!dvr::LoginState::current().forceAdminMode || login.getUTF8().find_first_of(" \r\n") != std::string::npos)
        return false;
    std::lock_guard const lock(m_lock);
    if (m_type != DVR_RULE_ACTION)
        return false;
    m_owner = login;
    return true;
}

bool dvrRuleNode::isReleaseActionEnabled() const
{
    std::lock_guard const lock(m_lock);
    // The bar decides, not the text after it, so a release line that is still empty counts as
    // enabled.
    return m_value.getUTF8().find('|') != std::string::npos;
}
