// WindowRuleAction: the fields of each action kind and the writes of browser edits into the node.
#include "editors/window_rule_action.h"

#include "devices/camera.h"
#include "devices/device.h"
#include "devices/digital_io.h"
#include "editors/editor_texts.h"
#include "objects/object.h"
#include "objects/setting_set.h"
#include "rules/rule_node.h"
#include "serial/preset_filler.h"
#include "serial/serial_port_task.h"
#include "text/message_text.h"
#include "tools/serializable_parameters.h"
#include "tools/string_conversion.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/user.h"
#include "window/window.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_select.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

dvr::UString formValue(dvrRuleActionForm const& form, char const* key)
{
    auto const found = form.find(dvr::UString::fromUTF8(key));
    return found != form.end() ? found->second : dvr::UString();
}

dvr::UString outputLabel(unsigned index)
{
    std::string label = WindowElement::usa_(dvr::US("Output %d")).getUTF8();
    std::size_t const at = label.find("%d");
    if (at != std::string::npos)
        label.replace(at, 2, std::to_string(index + 1));
    return dvr::UString::fromUTF8(label);
}

// The preset choices of a camera: numbers 1 to 256, each labelled with its name from the camera's
// "domepresetname<n>" setting when that is set.
dvr::ChoiceList presetChoices(dvrCamera const& camera)
{
    dvr::ChoiceList presets;
    if (dvrSettingSet const* const settings = camera.getSettingSet())
        dvr::PresetFiller::doFillPresets(*settings, presets);
    return presets;
}

// The owner types of a setting change, labelled in the language of the first editor that showed them.
std::vector<WindowSelect::Choice> const& ownerTypes()
{
    static std::vector<WindowSelect::Choice> const types = {
        {dvr::US("none"), WindowElement::usa_(dvr::US("Select type")), false},
        {dvr::US("global"), WindowElement::usa_(dvr::US("Global")), false},
        {dvr::US("device"), WindowElement::usa_(dvr::US("Device")), false},
        {dvr::US("camera"), WindowElement::usa_(dvr::US("Camera")), false},
        {dvr::US("user"), WindowElement::usa_(dvr::US("User")), false},
    };
    return types;
}

// The camera list of an e-mail action; an unreadable text is an empty list.
dvr::SerializableStringVector cameraList(dvr::UString const& text)
{
    dvr::SerializableStringVector list;
    if (!list.deserialize(text.getUTF8()))
        list.clear();
    return list;
}

} // namespace

WindowRuleAction::WindowRuleAction(WindowElement* parent, dvr::UString const& id, dvrRule* rule, dvrRuleNode* node,
                                   bool release)
    : WindowContent(parent, id,
                    node == nullptr ? dvr::UString()
                    : release ? node->getTypeName() + dvr::US(" (") + usa_(dvr::US("Release action")) + dvr::US(")")
                              : node->getTypeName()),
      m_rule(rule), m_node(node), m_nodeId(node != nullptr ? node->getId() : -1), m_release(release)
{
    if (node != nullptr) {
        node->addObserver(this, DVR_NOTIFY_DESTROYED);
        node->addObserver(this, DVR_NOTIFY_RULENODE_STATE);
    }
    refreshRuleAction();
}

WindowRuleAction::~WindowRuleAction()
{
    detachNotifiers();
}

dvr::UString WindowRuleAction::gid(dvr::UString const& suffix) const
{
    return dvr::UString::fromUTF8(std::to_string(m_nodeId) + suffix.getUTF8() + (m_release ? "1" : "0"));
}

void WindowRuleAction::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    std::lock_guard const lock(m_lock);
    if (flag == DVR_NOTIFY_DESTROYED && notifier == static_cast<dvrNotifier*>(m_node))
        m_node = nullptr;
}

void WindowRuleAction::refreshRuleAction()
{
    std::lock_guard const lock(m_lock);
    clearLater();
    if (m_node == nullptr)
        return;
    dvrRuleActionForm const form = m_node->getActionParameters(m_release);
    WindowList* const list = addList({}, -1);
    buildFields(list, form);
    onModified({});
}

void WindowRuleAction::set(dvr::UString const& key, dvr::UString const& value)
{
    dvr::UString const text = dvr::stripNewlines(value);
    bool stored = false;
    {
        std::lock_guard const lock(m_lock);
        if (m_node == nullptr)
            return;
        stored = m_node->setActionSetting(key, text, m_release);
        refreshRuleAction();
    }
    // A refused value leaves the action as it was, which the rebuilt fields show; the user is told
    // why, after the lock, since the notice goes out to the page.
    if (stored)
        return;
    if (Window* const shown = window())
        shown->requestNegativeNotice(text.getUTF8().find('|') != std::string::npos
                                         ? usa_(dvr::US("The character \"|\" cannot be used here."))
                                         : usa_(dvr::US("You are not allowed to use this action.")));
}

void WindowRuleAction::createPushToMonitor(WindowList*, dvrRuleActionForm const&)
{
}

void WindowRuleAction::bindChange(WindowElement* element, Handler handler)
{
    element->Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), handler, this);
}

void WindowRuleAction::place(WindowList* list, WindowSelect* select, dvr::UString const& selected, Handler handler)
{
    list->addChild(select, Append);
    select->setSelected(selected);
    bindChange(select, handler);
}

void WindowRuleAction::buildFields(WindowList* list, dvrRuleActionForm const& form)
{
    auto label = [&](char const* caption) { list->addText(usa_(dvr::UString::fromUTF8(caption)), {}); };
    auto textInput = [&](char const* suffix, char const* key, int size, Handler handler) {
        WindowTextInput* const input =
            list->addTextInput(gid(dvr::UString::fromUTF8(suffix)), {}, false, false, size, formValue(form, key));
        bindChange(input, handler);
    };
    switch (m_node->getActionType()) {
    case DVR_RULE_ACTION_DIGITALOUT: {
        dvr::UString const deviceName = formValue(form, "device");
        place(list, WindowSelect::devicesSelect(this, gid(dvr::US("digitaloutdevice")), 4, nullptr), deviceName,
              &WindowRuleAction::onDeviceChanged);
        WindowSelect* const outputs = list->addSelect(gid(dvr::US("digitaloutput")));
        outputs->addChoice(dvr::US("-1"), usa_(dvr::US("Select output")), false, false);
        dvrSharedObject<dvrObject> const device = dvr::directory().device(deviceName);
        if (auto const* const io = device ? dynamic_cast<dvr::DigitalIO const*>(device.operator->()) : nullptr)
            for (unsigned i = 0; i < io->numDIOOutputs(); ++i)
                outputs->addChoice(dvr::UString::fromUTF8(std::to_string(i)), outputLabel(i), false, false);
        outputs->setSelected(formValue(form, "output"));
        bindChange(outputs, &WindowRuleAction::onOutputChanged);
        break;
    }
    case DVR_RULE_ACTION_ANALOGOUT: {
        dvr::UString const deviceName = formValue(form, "device");
        place(list, WindowSelect::devicesSelect(this, gid(dvr::US("analogoutdevice")), 8, nullptr), deviceName,
              &WindowRuleAction::onDeviceChanged);
        WindowSelect* const outputs = list->addSelect(gid(dvr::US("output")));
        outputs->addChoice({}, usa_(dvr::US("Select output")), false, false);
        dvrSharedObject<dvrDevice> const device = dvr::directory().device(deviceName).dynamicCast<dvrDevice>();
        if (device)
            for (unsigned i = 0; i < static_cast<unsigned>(device->getTVCount()); ++i)
                outputs->addChoice(dvr::UString::fromUTF8(std::to_string(i)), outputLabel(i), false, false);
        bindChange(outputs, &WindowRuleAction::onOutputChanged);
        outputs->setSelected(formValue(form, "output"));
        break;
    }
    case DVR_RULE_ACTION_DOMEPRESET: {
        dvr::UString camera = formValue(form, "camera");
        WindowSelect* const cameras =
            WindowSelect::camerasSelect(this, gid(dvr::US("domecameraselect")), true, &camera);
        place(list, cameras, camera, &WindowRuleAction::onCameraChanged);
        WindowSelect* const presets = list->addSelect(gid(dvr::US("presetselect")));
        presets->addChoice({}, usa_(dvr::US("Select preset")), false, false);
        if (dvrSharedObject<dvrCamera> const found = editors::cameraNamed(camera)) {
            for (auto const& [presetLabel, value] : presetChoices(*found))
                presets->addChoice(value, presetLabel, false, false);
            presets->setSelected(formValue(form, "preset"));
            bindChange(presets, &WindowRuleAction::onPresetChanged);
        }
        break;
    }
    case DVR_RULE_ACTION_COMMAND:
        textInput("command", "command", 20, &WindowRuleAction::onInternalCommandChanged);
        break;
    case DVR_RULE_ACTION_NOTIFICATION: {
        label("Bind a camera to the notification:");
        dvr::UString camera = formValue(form, "camera");
        WindowSelect* const cameras =
            WindowSelect::camerasSelect(this, gid(dvr::US("notificationcamera")), false, &camera);
        place(list, cameras, camera, &WindowRuleAction::onCameraChanged);
        label("Notification color:");
        bindChange(list->addColor(gid(dvr::US("colorchooser")), formValue(form, "color")),
                   &WindowRuleAction::onColorChanged);
        label("Text to show in the notification:");
        textInput("notificationtext", "text", 20, &WindowRuleAction::onTextChanged);
        break;
    }
    case DVR_RULE_ACTION_SETSETTING:
        buildSettingChange(list, form);
        break;
    case DVR_RULE_ACTION_URLTOUCH:
        textInput("url", "text", 20, &WindowRuleAction::onTextChanged);
        break;
    case DVR_RULE_ACTION_BOOKMARK:
        textInput("bookmark", "text", 20, &WindowRuleAction::onTextChanged);
        break;
    case DVR_RULE_ACTION_EMAIL:
        buildEmail(list, form);
        break;
    case DVR_RULE_ACTION_PUSHTOMONITOR:
        createPushToMonitor(list, form);
        break;
    case DVR_RULE_ACTION_SERIAL: {
        label("Select serial port");
        place(list, WindowSelect::serialPortsSelect(this, gid(dvr::US("serialport"))), formValue(form, "serialport"),
              &WindowRuleAction::onSerialPortChanged);
        label("Text to write");
        textInput("serialtext", "serialtext", 50, &WindowRuleAction::onSerialTextChanged);
        label("Line end");
        auto* const ends = new WindowSelect(this, gid(dvr::US("serialeol")));
        ends->addChoice({}, usa_(dvr::US("Select line end")), false, false);
        for (SerialLineEnd const& end : SerialPortTask::getLineEnders())
            ends->addChoice(end.key, end.label + dvr::US(" (") + end.key + dvr::US(")"), false, false);
        place(list, ends, formValue(form, "serialeol"), &WindowRuleAction::onSerialEolChanged);
        break;
    }
    case DVR_RULE_ACTION_INCREMENTCOUNTER:
    case DVR_RULE_ACTION_SETCOUNTER: {
        label("Select counter");
        dvr::UString const counter = formValue(form, "counter");
        place(list,
              WindowSelect::counterSelector(this, gid(dvr::US("internalcounter")), dvr::US("internalcounter"), counter),
              counter, &WindowRuleAction::onCounterChanged);
        label("Value");
        WindowNumber* const number = list->addNumber(gid(dvr::US("internalcountervalue")), {}, {-100000, 100000});
        boost::optional<int> const value = dvr::tryFromString<int>(formValue(form, "value"), dvr::g_CLocale);
        number->setValue(value ? *value : 0);
        bindChange(number, &WindowRuleAction::onValueChanged);
        break;
    }
    default:
        break;
    }
}

void WindowRuleAction::buildSettingChange(WindowList* list, dvrRuleActionForm const& form)
{
    list->addText(usa_(dvr::US("Setting owner type:")), {});
    WindowSelect* const types = list->addSelect(gid(dvr::US("settingownertypeselect")));
    for (WindowSelect::Choice const& type : ownerTypes())
        types->addChoice(type.id, type.label, false, false);
    dvr::UString const type = formValue(form, "type");
    types->setSelected(type);
    bindChange(types, &WindowRuleAction::onTypeChanged);

    dvr::UString owner = formValue(form, "device");
    dvrSettingSet const* set = nullptr;
    dvrSharedObject<dvrObject> holder;
    if (type == dvr::US("global")) {
        set = dvr::globalState().globalSettings();
    } else if (type == dvr::US("device")) {
        place(list, WindowSelect::devicesSelect(this, gid(dvr::US("deviceselect")), 0, &owner), owner,
              &WindowRuleAction::onDeviceChanged);
        holder = dvr::directory().device(owner);
    } else if (type == dvr::US("camera")) {
        place(list, WindowSelect::camerasSelect(this, gid(dvr::US("cameraselect")), false, &owner), owner,
              &WindowRuleAction::onDeviceChanged);
        holder = editors::cameraNamed(owner);
    } else if (type == dvr::US("user")) {
        place(list, WindowSelect::usersSelect(this, gid(dvr::US("userselect")), &owner), owner,
              &WindowRuleAction::onDeviceChanged);
        dvrAbstractUserManager const* const users = dvr::directory().userManager();
        holder = users != nullptr ? users->getUserById(owner) : dvrSharedObject<dvrUser>();
    } else {
        return;
    }
    if (holder)
        set = holder->getSettingSet();
    if (set == nullptr)
        return;
    list->addText(usa_(dvr::US("named")), {});
    WindowSelect* const settings = list->addSelect(gid(dvr::US("settingnameselect")));
    settings->addChoice({}, dvr::US(" "), false, false);
    unsigned const count = set->getCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<dvrSetting const> const setting = set->get(i);
        if (setting != nullptr && setting->value_type == DVR_VALUE_INT && !setting->label.empty())
            settings->addChoice(setting->name(), setting->label, false, false);
    }
    dvr::UString const settingName = formValue(form, "setting");
    settings->setSelected(settingName);
    bindChange(settings, &WindowRuleAction::onSettingChanged);
    std::shared_ptr<dvrSetting const> const chosen = settingName.empty() ? nullptr : set->get(settingName);
    if (chosen == nullptr)
        return;
    list->addText(usa_(dvr::US("to value")), {});
    dvr::UString const value = formValue(form, "value");
    if (chosen->control_type == DVR_BUTTON || chosen->control_type == DVR_CHECKBOX) {
        bool const checked = std::strtol(value.getUTF8().c_str(), nullptr, 10) == 1;
        bindChange(list->addCheckBox(gid(dvr::US("settingvaluecheckbox")), chosen->label, checked),
                   &WindowRuleAction::onCheckBoxValueChanged);
    } else if (chosen->control_type == DVR_CHOICE) {
        WindowSelect* const values = list->addSelect(gid(dvr::US("settingvalueselect")));
        for (dvrOption const& option : chosen->options)
            values->addChoice(chosen->value_type == DVR_VALUE_STRING
                                  ? option.getValue()
                                  : dvr::UString::fromUTF8(std::to_string(option.getIntValue())),
                              option.getLabel(), false, false);
        values->setSelected(value);
        bindChange(values, &WindowRuleAction::onValueChanged);
    } else {
        bindChange(list->addTextInput(gid(dvr::US("settingvaluetext")), {}, false, false, 20, value),
                   &WindowRuleAction::onValueChanged);
    }
}

void WindowRuleAction::buildEmail(WindowList* list, dvrRuleActionForm const& form)
{
    auto label = [&](char const* caption) { list->addText(usa_(dvr::UString::fromUTF8(caption)), {}); };
    label("Recipients, separated by commas. Leave empty to use system default:");
    bindChange(list->addTextInput(gid(dvr::US("recipients")), {}, false, false, 50, formValue(form, "recipients")),
               &WindowRuleAction::onRecipientsChanged);
    label("Subject:");
    bindChange(list->addTextInput(gid(dvr::US("subject")), {}, false, false, 50, formValue(form, "subject")),
               &WindowRuleAction::onSubjectChanged);
    label("Message:");
    bindChange(list->addTextArea(gid(dvr::US("message")), formValue(form, "message"), 400, 5, false),
               &WindowRuleAction::onMessageChanged);
    label("Attach snapshot from camera:");
    auto* const cameras = new WindowMultiChoice(this, gid(dvr::US("attachemail")), 200);
    dvr::SerializableStringVector selected = cameraList(formValue(form, "cameras"));
    for (dvr::UString& entry : selected)
        if (!dvrObject::isValidUUID(entry))
            if (dvrSharedObject<dvrCamera> const camera = editors::cameraNamed(entry))
                entry = camera->getName();
    for (dvrSharedObject<dvrObject> const& camera : dvr::directory().cameras()) {
        bool const on = std::find(selected.begin(), selected.end(), camera->getName()) != selected.end();
        cameras->addChoice({camera->getName(), camera->getLabel(), on});
    }
    cameras->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED), &WindowRuleAction::onEmailCameraChanged, this);
    list->addChild(cameras, Append);
}

void WindowRuleAction::setFromEvent(char const* key, wxEvent const& event)
{
    set(dvr::UString::fromUTF8(key), editors::eventValue(event));
}

void WindowRuleAction::onValueChanged(wxEvent& event)
{
    setFromEvent("value", event);
}

void WindowRuleAction::onCheckBoxValueChanged(wxEvent& event)
{
    set(dvr::US("value"), editors::eventValue(event) == dvr::US("true") ? dvr::US("1") : dvr::US("0"));
}

void WindowRuleAction::onTypeChanged(wxEvent& event)
{
    setFromEvent("type", event);
}

void WindowRuleAction::onOutputChanged(wxEvent& event)
{
    setFromEvent("output", event);
}

void WindowRuleAction::onInternalCommandChanged(wxEvent& event)
{
    setFromEvent("command", event);
}

void WindowRuleAction::onCounterChanged(wxEvent& event)
{
    setFromEvent("counter", event);
}

void WindowRuleAction::onDeviceChanged(wxEvent& event)
{
    setFromEvent("device", event);
}

void WindowRuleAction::onCameraChanged(wxEvent& event)
{
    setFromEvent("camera", event);
}

void WindowRuleAction::onTextChanged(wxEvent& event)
{
    setFromEvent("text", event);
}

void WindowRuleAction::onNumberChanged(wxEvent& event)
{
    setFromEvent("number", event);
}

void WindowRuleAction::onPresetChanged(wxEvent& event)
{
    setFromEvent("preset", event);
}

void WindowRuleAction::onSettingChanged(wxEvent& event)
{
    setFromEvent("setting", event);
}

void WindowRuleAction::onChannelChanged(wxEvent& event)
{
    setFromEvent("channel", event);
}

void WindowRuleAction::onColorChanged(wxEvent& event)
{
    std::string const value = editors::eventValue(event).getUTF8();
    std::size_t const hash = value.find('#');
    set(dvr::US("color"), hash == std::string::npos ? dvr::UString() : dvr::UString::fromUTF8(value.substr(hash + 1)));
}

void WindowRuleAction::onMonitorChanged(wxEvent& event)
{
    setFromEvent("monitor", event);
}

void WindowRuleAction::onRecipientsChanged(wxEvent& event)
{
    setFromEvent("recipients", event);
}

void WindowRuleAction::onSubjectChanged(wxEvent& event)
{
    setFromEvent("subject", event);
}

void WindowRuleAction::onMessageChanged(wxEvent& event)
{
    setFromEvent("message", event);
}

void WindowRuleAction::onSerialPortChanged(wxEvent& event)
{
    setFromEvent("serialport", event);
}

void WindowRuleAction::onSerialTextChanged(wxEvent& event)
{
    setFromEvent("serialtext", event);
}

void WindowRuleAction::onSerialEolChanged(wxEvent& event)
{
    setFromEvent("serialeol", event);
}

// Works on the stored list as it is: entries are not replaced by camera names here.
void WindowRuleAction::onEmailCameraChanged(wxEvent& event)
{
    auto const* const toggle = dynamic_cast<KWindowMultiChoiceEvent const*>(&event);
    std::lock_guard const lock(m_lock);
    if (toggle == nullptr || m_node == nullptr)
        return;
    dvr::SerializableStringVector list = cameraList(formValue(m_node->getActionParameters(m_release), "cameras"));
    if (toggle->selected) {
        list.push_back(toggle->choiceId);
    } else {
        auto const found = std::find(list.begin(), list.end(), toggle->choiceId);
        if (found != list.end())
            list.erase(found);
    }
    set(dvr::US("cameras"), dvr::UString::fromUTF8(list.serialize()));
}
