// WindowRuleNode: the rows of each condition kind, the writes of browser edits into the node, and
// the status icon.
#include "editors/window_rule_node.h"

#include "devices/analog_camera.h"
#include "devices/analog_video_capturing_device.h"
#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "editors/edit_motion_detection_area_dialog.h"
#include "editors/edit_schedule_dialog.h"
#include "editors/editor_texts.h"
#include "link/device_client.h"
#include "objects/object.h"
#include "objects/setting_set.h"
#include "rules/rule.h"
#include "rules/rule_node.h"
#include "rules/rule_set.h"
#include "text/message_text.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/user.h"
#include "window/window.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

dvr::UString const nothing = dvr::US("(nothing)");

std::string before(std::string const& text, char separator)
{
    return text.substr(0, text.find(separator));
}

std::string after(std::string const& text, char separator)
{
    std::size_t const at = text.find(separator);
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

dvr::UString text(std::string const& bytes)
{
    return dvr::UString::fromUTF8(bytes);
}

dvrSharedObject<dvrDevice> deviceNamed(dvr::UString const& name)
{
    return dvr::directory().device(name).dynamicCast<dvrDevice>();
}

dvrSharedObject<dvrUser> userNamed(dvr::UString const& name)
{
    dvrAbstractUserManager const* const users = dvr::directory().userManager();
    return users != nullptr ? users->getUserById(name) : dvrSharedObject<dvrUser>();
}

bool isRemoteRecorder(dvr::UString const& name)
{
    dvrSharedObject<dvrDevice> const device = deviceNamed(name);
    return device && dynamic_cast<dvrDevice_client const*>(device.operator->()) != nullptr;
}

// The parts of a Setting condition's value: owner type, owner id, setting name.
struct SettingValue {
    std::string type, owner, name;
};

SettingValue parseSettingValue(std::string const& value)
{
    SettingValue parts;
    std::size_t const first = value.find(' ');
    parts.type = value.substr(0, first);
    if (first == std::string::npos)
        return parts;
    std::size_t const second = value.find(' ', first + 1);
    parts.owner = value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos)
        parts.name = value.substr(second + 1);
    return parts;
}

} // namespace

WindowRuleNode::WindowRuleNode(WindowElement* parent, dvr::UString const&, dvrRule* rule, dvrRuleNode* node)
    : WindowContent(parent, dvr::UString::fromUTF8("rulenode-" + std::to_string(node->getId())), node->getTypeName()),
      m_rule(rule), m_node(node), m_nodeId(node->getId())
{
    node->addObserver(this, DVR_NOTIFY_DESTROYED);
    node->addObserver(this, DVR_NOTIFY_RULENODE_STATE);
    refreshRule();
}

WindowRuleNode::~WindowRuleNode()
{
    detachNotifiers();
}

dvr::UString WindowRuleNode::gid(dvr::UString const& suffix) const
{
    return dvr::UString::fromUTF8(std::to_string(m_nodeId)) + suffix;
}

WindowNumber* WindowRuleNode::createDuration(WindowElement* parent, int value) const
{
    auto* const number = new WindowNumber(parent, gid(dvr::US("duration")), {}, 0, 1000000);
    number->setValue(value);
    return number;
}

void WindowRuleNode::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    std::lock_guard const lock(m_lock);
    if (notifier != static_cast<dvrNotifier*>(m_node))
        return;
    if (flag == DVR_NOTIFY_DESTROYED) {
        m_node = nullptr;
        m_rule = nullptr;
    } else if (flag == DVR_NOTIFY_RULENODE_STATE) {
        call([this] { updateIcon(); });
    }
}

// The node's result is read from the engine's last evaluation: true only after a true one.
void WindowRuleNode::updateIcon()
{
    std::lock_guard const lock(m_lock);
    if (m_node == nullptr || m_rule == nullptr)
        return;
    bool const isTrue = m_node->lastResult() == 1;
    setIcon(dvr::US("/images/") + (isTrue ? dvr::US("condition_true.png") : dvr::US("condition_false.png")));
}

void WindowRuleNode::refreshRule()
{
    std::lock_guard const lock(m_lock);
    clearLater();
    if (m_node == nullptr)
        return;
    WindowList* const list = addList({}, -1);
    updateIcon();
    buildRows(list);
    WindowButton* const remove =
        list->addButton(gid(dvr::US("removerulenodebutton")), usa_(dvr::US("Remove condition")));
    remove->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &WindowRuleNode::onRemoveClicked, this);
    onModified({});
}

void WindowRuleNode::bindChange(WindowElement* element, Handler handler)
{
    element->Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), handler, this);
}

void WindowRuleNode::place(WindowRow* row, WindowSelect* select, dvr::UString const& selected, Handler handler)
{
    row->addChild(select, Append);
    select->setSelected(selected);
    bindChange(select, handler);
}

WindowNumber* WindowRuleNode::timeRow(WindowList* list, char const* singular, char const* plural, int seconds)
{
    std::string const sentence = editors::plural(singular, plural, static_cast<unsigned long>(seconds)).getUTF8();
    std::size_t const at = sentence.find("%d");
    WindowRow* const row = list->addRow({});
    row->addText(text(sentence.substr(0, at)), {});
    WindowNumber* const number = createDuration(this, seconds);
    row->addChild(number, Append);
    row->addText(at == std::string::npos ? dvr::UString() : text(sentence.substr(at + 2)), {});
    return number;
}

void WindowRuleNode::buildRows(WindowList* list)
{
    int const duration = m_node->getDuration();
    std::string value = m_node->getValueString().getUTF8();
    dvrRuleType const kind = m_node->getType();
    auto label = [](WindowRow* row, char const* caption) { row->addText(usa_(dvr::UString::fromUTF8(caption)), {}); };
    auto hold = [&] {
        bindChange(timeRow(list, "Hold for %d second.", "Hold for %d seconds.", duration),
                   &WindowRuleNode::onDurationChanged);
    };
    switch (kind) {
    case DVR_RULE_SCHEDULE: {
        WindowButton* const edit = list->addButton(gid(dvr::US("editschedule")), usa_(dvr::US("Edit schedule...")));
        edit->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &WindowRuleNode::onEditScheduleClicked, this);
        break;
    }
    case DVR_RULE_DIGITALINPUT: {
        dvr::UString device = text(value);
        WindowRow* const row = list->addRow({});
        label(row, "Device");
        place(row, WindowSelect::devicesSelect(this, gid(dvr::US("dinputdevice")), 2, &device), device,
              &WindowRuleNode::onStringValueChanged);
        if (value == "(nothing)")
            break;
        WindowRow* const inputRow = list->addRow({});
        label(inputRow, "Input");
        place(inputRow, WindowSelect::digitalInputsSelect(this, gid(dvr::US("dinputinput")), deviceNamed(device)),
              text(std::to_string(m_node->getValueInt())), &WindowRuleNode::onIntValueChanged);
        hold();
        break;
    }
    case DVR_RULE_OTHERRULE:
    case DVR_RULE_WAITFORRULE: {
        WindowRow* const row = list->addRow({});
        label(row, "Select the other rule");
        auto* const rules = new WindowSelect(this, gid(dvr::US("rulenames")));
        rules->addChoice({}, usa_(dvr::US("Select rule")), false, false);
        if (g_ruleset != nullptr) {
            unsigned const count = g_ruleset->ruleCount();
            for (unsigned i = 0; i < count; ++i) {
                dvrSharedObject<dvrRule> const rule = g_ruleset->getRule(i);
                if (!rule || (m_nodeId != -1 && rule->getNodeById(m_nodeId) != nullptr))
                    continue;
                std::string shown = rule->getName().getUTF8();
                std::replace(shown.begin(), shown.end(), '_', ' ');
                rules->addChoice(rule->getName(), text(shown), false, false);
            }
        }
        place(row, rules, text(value), &WindowRuleNode::onStringValueChanged);
        WindowRow* const stateRow = list->addRow({});
        std::string trigger = usa_(dvr::US("Trigger when the other rule is %s")).getUTF8();
        std::size_t const at = trigger.find("%s");
        if (at != std::string::npos)
            trigger.erase(at, 2);
        stateRow->addText(text(trigger), {});
        WindowSelect* const state = stateRow->addSelect(gid(dvr::US("rulestateselect")));
        state->addChoice(dvr::US("1"), usa_(dvr::US("True")), false, false);
        state->addChoice(dvr::US("0"), usa_(dvr::US("False")), false, false);
        state->setSelected(text(std::to_string(m_node->getValueInt())));
        bindChange(state, &WindowRuleNode::onIntValueChanged);
        if (kind == DVR_RULE_OTHERRULE)
            hold();
        else
            bindChange(
                timeRow(list, "Wait until the other rule has been triggered for %d second before triggering this one.",
                        "Wait until the other rule has been triggered for %d seconds before triggering this one.",
                        duration),
                &WindowRuleNode::onDurationChanged);
        break;
    }
    case DVR_RULE_VIDEOLOSS: {
        WindowRow* const row = list->addRow({});
        label(row, "Channel");
        auto* const channels = new WindowSelect(this, gid(dvr::US("videosignalchannel")));
        for (dvrSharedObject<dvrObject> const& device : dvr::directory().devices())
            if (dynamic_cast<dvr::AnalogVideoCapturingDevice const*>(device.operator->()) != nullptr)
                channels->addChoice(dvr::US("\\any:") + device->getName(), device->getLabel(), false, false);
        for (dvrSharedObject<dvrObject> const& camera : dvr::directory().cameras())
            if (dynamic_cast<dvr::AnalogCamera const*>(camera.operator->()) != nullptr)
                channels->addChoice(camera->getName(), camera->getLabel(), false, false);
        dvr::UString selected = text(value);
        if (!dvrObject::isValidUUID(selected)) {
            if (dvrSharedObject<dvrDevice> const device = deviceNamed(selected))
                selected = device->getName();
            else if (dvrSharedObject<dvrCamera> const camera = editors::cameraNamed(selected))
                selected = camera->getName();
        }
        place(row, channels, selected, &WindowRuleNode::onStringValueChanged);
        break;
    }
    case DVR_RULE_MOTION: {
        dvr::UString camera = text(value);
        WindowRow* const row = list->addRow({});
        label(row, "Camera");
        place(row, WindowSelect::camerasSelect(this, gid(dvr::US("motioncamera")), false, &camera), camera,
              &WindowRuleNode::onStringValueChanged);
        hold();
        break;
    }
    case DVR_RULE_TIMER:
        bindChange(timeRow(list, "Every %d second.", "Every %d seconds.", duration),
                   &WindowRuleNode::onDurationChanged);
        break;
    case DVR_RULE_SETTING: {
        SettingValue parts = parseSettingValue(value);
        WindowRow* const typeRow = list->addRow({});
        label(typeRow, "Setting type");
        auto* const types = new WindowSelect(this, gid(dvr::US("ownertype")));
        types->addChoice(dvr::US("none"), usa_(dvr::US("Select type")), false, false);
        types->addChoice(dvr::US("global"), usa_(dvr::US("Global")), false, false);
        types->addChoice(dvr::US("device"), usa_(dvr::US("Device")), false, false);
        types->addChoice(dvr::US("camera"), usa_(dvr::US("Camera")), false, false);
        types->addChoice(dvr::US("user"), usa_(dvr::US("User")), false, false);
        place(typeRow, types, text(parts.type), &WindowRuleNode::onStringValueChanged);
        dvr::UString owner = text(parts.owner);
        if (parts.type != "global" && parts.type != "none") {
            WindowRow* const ownerRow = list->addRow({});
            label(ownerRow, parts.type == "device" ? "Device" : parts.type == "camera" ? "Camera" : "User");
            if (WindowSelect* const owners =
                    selectForOwnerType(this, gid(dvr::US("settingowner")), text(parts.type), &owner))
                place(ownerRow, owners, owner, &WindowRuleNode::onSettingOwnerChanged);
        }
        if (parts.type == "global" || (parts.type != "none" && !parts.owner.empty() && parts.owner != " ")) {
            WindowRow* const nameRow = list->addRow({});
            label(nameRow, "Name");
            WindowSelect* names = nullptr;
            if (parts.type == "global") {
                names = selectForOwnerType(this, gid(dvr::US("settingname")), dvr::US("global"), nullptr);
            } else {
                names = new WindowSelect(this, gid(dvr::US("settingname")));
                dvrSharedObject<dvrObject> found;
                if (parts.type == "device")
                    found = deviceNamed(owner);
                else if (parts.type == "camera")
                    found = editors::cameraNamed(owner);
                else if (parts.type == "user")
                    found = userNamed(owner);
                if (found && found->getSettingSet() != nullptr)
                    names->setChoices(settingSetNamesChoices(*found->getSettingSet()));
            }
            place(nameRow, names, text(parts.name), &WindowRuleNode::onSettingNameChanged);
        }
        break;
    }
    case DVR_RULE_AREAMOTION: {
        dvr::UString camera = text(before(value, '|'));
        WindowRow* const row = list->addRow({});
        label(row, "Camera");
        place(row, WindowSelect::camerasSelect(this, gid(dvr::US("aremotioncamera")), false, &camera), camera,
              &WindowRuleNode::onStringValueChanged);
        WindowRow* const areaRow = list->addRow({});
        label(areaRow, "Edit the motion detection area");
        WindowButton* const set = areaRow->addButton(gid(dvr::US("motionareaset")), usa_(dvr::US("Set")));
        set->setDisabled(value.empty());
        set->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &WindowRuleNode::onSetMotionDetectionAreaClicked, this);
        hold();
        break;
    }
    case DVR_RULE_PLATE: {
        dvr::UString camera = text(after(value, '\\'));
        dvr::UString gate = text(before(value, '\\'));
        WindowRow* const row = list->addRow({});
        label(row, "Camera");
        place(row, WindowSelect::camerasSelect(this, gid(dvr::US("platereccamera")), false, &camera), camera,
              &WindowRuleNode::onRulePlateRecCameraChanged);
        if (camera.empty())
            break;
        WindowRow* const gateRow = list->addRow({});
        label(gateRow, "Gate");
        WindowSelect* const gates = WindowSelect::gatesSelect(this, gid(dvr::US("plateport")), gate, camera, nullptr);
        if (gate == usa_(dvr::US("Any license plate")))
            gate = dvr::US("Any license plate");
        place(gateRow, gates, gate, &WindowRuleNode::onPlateRecGateChanged);
        hold();
        break;
    }
    case DVR_RULE_CONNECTIONLOST: {
        WindowRow* const row = list->addRow({});
        label(row, "Network device");
        auto* const devices = new WindowSelect(this, gid(dvr::US("connectionlostdevice")));
        auto remote = [](dvr::UString const& type) {
            return type == dvr::US("client") || type == dvr::US("reverse_client");
        };
        for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras()) {
            auto const* const camera = dynamic_cast<dvrCamera const*>(object.operator->());
            if (camera != nullptr && camera->getDevice() != nullptr && !remote(camera->getDevice()->getType()))
                devices->addChoice(camera->getName(), camera->getLabel(), false, false);
        }
        for (dvrSharedObject<dvrObject> const& device : dvr::directory().devices())
            if (remote(device->getType()))
                devices->addChoice(device->getName(), device->getLabel(), false, false);
        devices->addChoice(dvr::US("anyclient"), usa_(dvr::US("Any server")), false, false);
        devices->addChoice(dvr::US("anycamera"), usa_(dvr::US("Any camera")), false, false);
        dvr::UString selected = text(value);
        if (!dvrObject::isValidUUID(selected)) {
            if (dvrSharedObject<dvrCamera> const camera = editors::cameraNamed(selected))
                selected = camera->getName();
            else if (dvrSharedObject<dvrDevice> const device = deviceNamed(selected))
                selected = device->getName();
        }
        place(row, devices, selected, &WindowRuleNode::onStringValueChanged);
        bindChange(timeRow(list, "Wait until connection has been lost for %d second before triggering.",
                           "Wait until connection has been lost for %d seconds before triggering.", duration),
                   &WindowRuleNode::onDurationChanged);
        break;
    }
    case DVR_RULE_BUTTON: {
        dvr::UString source = text(before(value, '|'));
        dvr::UString button = text(after(value, '|'));
        WindowRow* const row = list->addRow({});
        label(row, "Select camera or source");
        place(row, WindowSelect::buttonSourceSelector(this, gid(dvr::US("extrabuttonsource")), &source), source,
              &WindowRuleNode::onStringValueChanged);
        if (source == dvr::US("internalbutton") || isRemoteRecorder(source)) {
            WindowRow* const buttonRow = list->addRow({});
            label(buttonRow, "Select button");
            place(buttonRow, WindowSelect::buttonSelector(this, gid(dvr::US("internalbutton")), source, &button),
                  button, &WindowRuleNode::onStringLastPartChanged);
        }
        hold();
        break;
    }
    case DVR_RULE_MOTIONDETECTOR:
    case DVR_RULE_ALERTLINE:
    case DVR_RULE_TAMPERING: {
        dvr::UString camera = text(before(value, '|'));
        WindowRow* const row = list->addRow({});
        place(row, WindowSelect::camerasSelect(this, gid(dvr::US("analyticcamera")), false, &camera), camera,
              &WindowRuleNode::onStringValueChanged);
        std::vector<analytics::Type> types;
        if (kind == DVR_RULE_MOTIONDETECTOR)
            types = {analytics::Type::MotionAnalyzer, analytics::Type::MotionDetector};
        else if (kind == DVR_RULE_ALERTLINE)
            types = {analytics::Type::TripWire};
        else
            types = {analytics::Type::TamperDetector};
        WindowRow* const objectRow = list->addRow({});
        place(objectRow,
              WindowSelect::analyticsSelect(this, gid(dvr::US("analyticselect")), editors::cameraNamed(camera), types),
              text(after(value, '|')), &WindowRuleNode::onStringLastPartChanged);
        hold();
        break;
    }
    case DVR_RULE_COUNTER: {
        dvr::UString const source = text(before(value, '|'));
        WindowRow* const row = list->addRow({});
        label(row, "Select source");
        place(row, WindowSelect::counterSourceSelector(this, gid(dvr::US("countersource")), source), source,
              &WindowRuleNode::onStringValueChanged);
        if (source == dvr::US("internalcounter") || isRemoteRecorder(source)) {
            WindowRow* const counterRow = list->addRow({});
            label(counterRow, "Select counter");
            dvr::UString const counter = text(after(value, '|'));
            place(counterRow, WindowSelect::counterSelector(this, gid(dvr::US("internalcounter")), source, counter),
                  counter, &WindowRuleNode::onStringLastPartChanged);
        }
        WindowRow* const thresholdRow = list->addRow({});
        label(thresholdRow, "Trigger when value is greater than or equal to");
        WindowNumber* const threshold = createDuration(this, m_node->getValueInt());
        thresholdRow->addChild(threshold, Append);
        bindChange(threshold, &WindowRuleNode::onIntValueChanged);
        break;
    }
    case DVR_RULE_MESSAGE: {
        dvr::UString const source = text(before(value, ':'));
        boost::optional<dvr::UString> const expression = dvr::UString::tryFromURL(after(value, ':'));
        WindowRow* const row = list->addRow({});
        label(row, "Select message source");
        place(row, WindowSelect::messagesourceSelector(this, gid(dvr::US("messagereceivedsource")), source), source,
              &WindowRuleNode::onMessageNodeChanged);
        WindowRow* const expressionRow = list->addRow({});
        label(expressionRow, "Regular expression");
        WindowTextInput* const input = expressionRow->addTextInput(gid(dvr::US("messagereceivedmessage")),
                                                                   expression ? *expression : dvr::UString(), {});
        bindChange(input, &WindowRuleNode::onMessageNodeChanged);
        break;
    }
    default:
        break;
    }
}

void WindowRuleNode::storeValue(dvr::UString const& value, bool rebuild)
{
    m_node->setValueString(dvr::stripNewlines(value));
    if (rebuild)
        refreshRule();
}

void WindowRuleNode::onStringValueChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (m_node != nullptr)
        storeValue(editors::eventValue(event), true);
}

void WindowRuleNode::onStringLastPartChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (m_node != nullptr)
        storeValue(text(before(m_node->getValueString().getUTF8(), '|') + "|" + editors::eventValue(event).getUTF8()),
                   true);
}

void WindowRuleNode::onSettingOwnerChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (m_node != nullptr)
        storeValue(text(before(m_node->getValueString().getUTF8(), ' ') + " " + editors::eventValue(event).getUTF8()),
                   true);
}

void WindowRuleNode::onSettingNameChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (m_node == nullptr)
        return;
    SettingValue const parts = parseSettingValue(m_node->getValueString().getUTF8());
    std::string owner = parts.owner;
    owner = owner.substr(0, owner.find(' '));
    storeValue(text(parts.type + " " + owner + " " + editors::eventValue(event).getUTF8()), true);
}

void WindowRuleNode::onRulePlateRecCameraChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (m_node != nullptr)
        storeValue(text(before(m_node->getValueString().getUTF8(), '\\') + "\\" + editors::eventValue(event).getUTF8()),
                   true);
}

void WindowRuleNode::onPlateRecGateChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (m_node != nullptr)
        storeValue(text(editors::eventValue(event).getUTF8() + "\\" + after(m_node->getValueString().getUTF8(), '\\')),
                   true);
}

// The source part is written percent-encoded and rebuilds the rows; the expression is written
// percent-encoded without a rebuild, so the user's typing is not sent back.
void WindowRuleNode::onMessageNodeChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    auto const* const element = dynamic_cast<KWindowElementEvent const*>(&event);
    if (m_node == nullptr || element == nullptr)
        return;
    std::string const old = m_node->getValueString().getUTF8();
    std::string const encoded = element->value().getURL();
    if (element->elementId() == gid(dvr::US("messagereceivedsource")))
        storeValue(text(encoded + ":" + after(old, ':')), true);
    else
        storeValue(text(before(old, ':') + ":" + encoded), false);
}

void WindowRuleNode::onIntValueChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (m_node == nullptr)
        return;
    m_node->setValueInt(static_cast<int>(std::strtol(editors::eventValue(event).getUTF8().c_str(), nullptr, 10)));
    refreshRule();
}

void WindowRuleNode::onDurationChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (m_node != nullptr)
        m_node->setDuration(static_cast<int>(std::strtol(editors::eventValue(event).getUTF8().c_str(), nullptr, 10)));
}

void WindowRuleNode::onRemoveClicked(wxEvent&)
{
    std::lock_guard const lock(m_lock);
    if (m_rule != nullptr && m_node != nullptr)
        m_rule->removeNodeById(m_nodeId);
}

void WindowRuleNode::openDialog(Window* dialog)
{
    Window* const owner = window();
    if (owner == nullptr) {
        delete dialog;
        return;
    }
    owner->requestDialog(dialog);
}

void WindowRuleNode::onEditScheduleClicked(wxEvent&)
{
    std::lock_guard const lock(m_lock);
    if (m_rule != nullptr && m_node != nullptr && window() != nullptr)
        openDialog(new EditScheduleDialog(m_node));
}

void WindowRuleNode::onSetMotionDetectionAreaClicked(wxEvent&)
{
    std::lock_guard const lock(m_lock);
    if (m_rule != nullptr && m_node != nullptr && window() != nullptr)
        openDialog(new EditMotionDetectionAreaDialog(m_node));
}
