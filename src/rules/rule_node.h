// dvrRuleNode: one node of a rule, a condition about the running system or an action whose console
// lines run when the rule's truth changes.
#pragma once

#include "rules/event.h"
#include "rules/message_source.h"
#include "rules/rule_action_form.h"
#include "rules/rule_services.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The kind of a node. Numbers without a name here have none and are never true.
enum dvrRuleType : std::int32_t {
    DVR_RULE_SCHEDULE = 4,
    DVR_RULE_DIGITALINPUT = 5,
    DVR_RULE_OTHERRULE = 6,
    DVR_RULE_VIDEOLOSS = 7,
    DVR_RULE_WAITFORRULE = 8,
    DVR_RULE_MOTION = 9,
    DVR_RULE_TIMER = 10,
    DVR_RULE_SETTING = 11,
    DVR_RULE_AREAMOTION = 12,
    DVR_RULE_PLATE = 21,
    DVR_RULE_AREATIME = 22,
    DVR_RULE_ACTION = 30,
    DVR_RULE_ERROR = 42,
    DVR_RULE_CONNECTIONLOST = 43,
    DVR_RULE_RECORDINGERROR = 44,
    DVR_RULE_BUTTON = 45,
    DVR_RULE_MOTIONDETECTOR = 46,
    DVR_RULE_ALERTLINE = 47,
    DVR_RULE_COUNTER = 49,
    DVR_RULE_TAMPERING = 50,
    DVR_RULE_MESSAGE = 52,
    DVR_RULE_KEY = 53,
};

// The data of DVR_NOTIFY_RULE_STATE and DVR_NOTIFY_RULENODE_STATE: the new truth.
class dvrRuleNotifyData : public dvrNotifyData {
public:
    explicit dvrRuleNotifyData(bool value) : value(value) {}
    bool const value;
};

// Returns the current value of the process-wide id counter of rules and nodes and counts it on.
int NEWID();

// The calendar index of an hour of the week: 7 hour + day, day 0 Monday to 6 Sunday, hour 0 to 23.
int calendarIndex(int hour, int weekdayFromMonday);
// Whether the current local hour (dvrTime::now) is active in the calendar string: the character at
// calendarIndex is "A"; past the end of the string the hour is inactive.
bool calendarMatchesNow(dvr::UString const& calendar);

// A node of one rule, owned by it (through a shared handle, so an evaluation in progress keeps a node
// alive that another thread takes out). Conditions are evaluated by isTrue on any thread that
// evaluates the rule; editors change the node from their threads. m_lock guards every field; it is
// never held while another rule is evaluated, the rule services are asked or a notification goes
// out, so two threads evaluating one node at once may both test and both notify. The plate queue and
// the message count have locks of their own, taken on the plate reader's and the message source's
// threads.
//
// Durations are seconds; hold stamps are milliseconds of dvrTime::now, except for the timer pulse,
// whose stamp is seconds.
class dvrRuleNode : public dvrNotifier {
public:
    enum BooleanOperation : std::int32_t { And = 0, Or = 1, Xor = 2 };

    // The start value leaves no trace: the integer value starts at 0 (set it with setValues).
    dvrRuleNode(dvrRuleType type, int startValue, BooleanOperation operation, int duration);
    // A new id, the other node's fields and evaluation state, its queued plate readings; no
    // subscription.
    dvrRuleNode(dvrRuleNode const& other);
    dvrRuleNode& operator=(dvrRuleNode const&) = delete;
    ~dvrRuleNode() override;

    int getId() const { return m_id; }
    dvrRuleType getType() const;
    // Resets the evaluation state, the integer value and the duration; a schedule gets every hour
    // active, a timer pulse 3600 s and its string value kept, every other type "(nothing)". Subscribes
    // a plate-recognition node to the event signal. Requests a settings save.
    void setType(dvrRuleType type);
    BooleanOperation getBoolean() const;
    void setBoolean(BooleanOperation operation);
    dvr::UString getValueString() const;
    // Stores the text and requests a settings save; a message node subscribes to the source it names,
    // a plate node names its camera by UUID, an action node keeps the storing login as its owner.
    // Refused (false, nothing changes) for a text holding a carriage return, a line feed or a NUL
    // byte, and for an action node whose launch or release line the calling login may not run (the
    // system login may) or whose login could not be asked again (nobody logged in outside god mode).
    bool setValueString(dvr::UString const& text);
    int getValueInt() const;
    // The integer value, then setValueString; false when the text is refused (the integer stays).
    bool setValues(int value, dvr::UString const& text);
    int getDuration() const;
    // Store the integer value (a rule's state, an input number, a counter's threshold) or the duration
    // in seconds under the node's lock and request a settings save; the string value stays.
    void setValueInt(int value);
    void setDuration(int seconds);
    // The result of the last evaluation: -1 before the first, then 0 or 1.
    int lastResult() const;

    // The translated name of the type; for an action node the name of its action kind.
    dvr::UString getTypeName() const;
    // The condition types the editor lists; 21 and 22 only while "showanprcontrols" is on.
    static std::map<int, dvr::UString> getTypes();

    // Evaluates the condition with the depth budget of rules that refer to rules; reports a change
    // of truth with DVR_NOTIFY_RULENODE_STATE. Budget 0: a warning and false.
    bool isTrue(unsigned depth);
    // The test of a held condition, run when its hold has run out; false for other types.
    bool isReallyTrue();
    // The question the condition asks that the running system may not answer yet: "Area motion
    // detection", "Exceeded time in area" with a permit, "Plate recognition" with a named gate
    // (not "Any license plate"). None for every other node.
    std::optional<dvr::RuleServices::Probe> probeAsked() const;

    // Runs the launch (true) or the release line through the rule services, under the rights of the
    // node's owner at this moment (dvr::RuleServices::runLineAs). False only for a node that is no
    // action; an empty line runs nothing.
    bool action(bool launch) const;

    // The login kept with the action lines: the one that stored or last changed them (every store of
    // an action node's lines keeps the storing login, dvr::RuleServices::storingLogin); empty for the
    // system, which is also the owner of lines read from a settings file that names none.
    dvr::UString getOwner() const;
    // For the settings file's replay, which restores the owner written beside the node: only under
    // the system flag, for an action node and a login without blanks or line breaks; false otherwise
    // and nothing changes.
    bool setOwner(dvr::UString const& login);

    // The event slot's target: queues plate readings.
    void processEvent(dvrSharedObject<dvr::Event const> const& event);
    // The message slot's target: counts the messages matching the pattern of the string value.
    void onMessageReceived(dvr::MessageSource const* source, dvr::UString const& text);

    // Actions.
    static std::map<int, dvr::UString> getActionTypes();
    dvrRuleActionType getActionType() const;
    // For an action node the kind of the launch line, -1 otherwise.
    void deriveActionType();
    // Ignored outside 0 to 18. Another kind replaces the lines (an e-mail gets its subject); then the
    // launch line is rebuilt from its form. False when the login may not run the new lines.
    bool setActionType(dvrRuleActionType kind);
    dvrRuleActionForm getActionParameters(bool release) const;
    // Sets one parameter of the launch or release form (an empty name only rebuilds) and builds the
    // line again. Refused (false) for a value holding "|", a line break or NUL, and for lines the
    // calling login may not run.
    bool setActionSetting(dvr::UString const& name, dvr::UString const& value, bool release);
    bool setLaunchActionSetting(dvr::UString const& name, dvr::UString const& value);
    bool setReleaseActionSetting(dvr::UString const& name, dvr::UString const& value);
    bool enableReleaseAction();
    void disableReleaseAction();
    bool isReleaseActionEnabled() const;

private:
    struct Settings {
        dvrRuleType type;
        dvr::UString value;
        int number;
        int duration;
        dvr::UString owner;
    };

    Settings settings() const;
    bool evaluate(unsigned depth);
    bool heldTest(Settings const& s, unsigned depth);
    bool waitForRule(Settings const& s, unsigned depth);
    bool timerPulse();
    bool connectionLost(Settings const& s);
    bool plateRecognised(Settings const& s);
    bool reallyTrue(Settings const& s);
    void report(bool outcome);
    // Stores a checked string value: subscriptions, the plate camera's UUID, the action type, a save.
    void storeValueString(dvr::UString const& text, dvr::UString const& login);
    // Stores an action node's new string value when the login may run its lines; m_lock not held.
    bool storeActionValue(dvr::UString const& text);
    void subscribeToMessages(dvr::UString const& previous, dvr::UString const& text);

    using EventSlotOf = dvr::MemberSlot<dvrRuleNode, dvrSharedObject<dvr::Event const> const&>;
    using MessageSlotOf = dvr::MemberSlot<dvrRuleNode, dvr::MessageSource const*, dvr::UString const&>;

    int const m_id;
    mutable std::mutex m_lock;
    dvrRuleType m_type = DVR_RULE_ERROR;                      // guarded by m_lock
    dvrRuleActionType m_actionType = dvrRuleActionType(-1);   // guarded by m_lock
    BooleanOperation m_boolean = And;                         // guarded by m_lock
    dvr::UString m_value;                                     // guarded by m_lock
    dvr::UString m_owner;                                     // guarded by m_lock; empty: the system
    int m_number = 0;                                         // guarded by m_lock
    int m_duration = 0;                                       // guarded by m_lock
    std::int64_t m_holdStamp = 0;                             // guarded by m_lock
    bool m_otherRule = false;                                 // guarded by m_lock
    int m_lastTruth = -1;                                     // guarded by m_lock
    std::mutex m_plateLock;
    std::vector<dvrSharedObject<dvr::Event const>> m_plates;  // guarded by m_plateLock
    std::mutex m_messageLock;
    int m_messageCount = 0;                                   // guarded by m_messageLock
    // Serialises subscribing, so two editors cannot leave the message slot on a wrong source.
    std::mutex m_subscriptionLock;
    dvrSharedObject<dvr::MessageSignal> m_messageSignal;      // guarded by m_subscriptionLock
    EventSlotOf m_eventSlot{this, &dvrRuleNode::processEvent};
    MessageSlotOf m_messageSlot{this, &dvrRuleNode::onMessageReceived};
};

// The stored number of a boolean operation: 1 Or, 2 Xor, every other number And.
dvrRuleNode::BooleanOperation ruleIntToBool(int value);
int ruleBoolToInt(dvrRuleNode::BooleanOperation operation);
