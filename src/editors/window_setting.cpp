// WindowSetting: the row editor of one setting, its inputs by control type and the writes of browser
// edits back into the setting set.
#include "editors/window_setting.h"

#include "devices/camera.h"
#include "editors/editor_dialogs.h"
#include "editors/editor_texts.h"
#include "editors/option_file_select_dialog.h"
#include "editors/window_setting_set.h"
#include "objects/core_services.h"
#include "objects/object.h"
#include "objects/setting_set.h"
#include "text/message_text.h"
#include "window/window.h"
#include "window/window_combo.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_request_events.h"
#include "window/window_select.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <boost/uuid/uuid_io.hpp>
#include <curl/curl.h>

#include <cstdlib>
#include <set>

namespace {

// strtol's reading of the text: leading blanks and a sign, digits up to the first other character,
// 0 without digits.
int leadingNumber(dvr::UString const& text)
{
    // The base is fixed at 10, so "010" reads as 10 and not as octal 8; "12px" gives 12.
    return static_cast<int>(std::strtol(text.getUTF8().c_str(), nullptr, 10));
}

// The percent-encoded text as libcurl writes it; none when libcurl gives no handle or encoding.
std::optional<std::string> curlEscaped(std::string const& text)
{
    CURL* const curl = curl_easy_init();
    if (curl == nullptr)
        return std::nullopt;
    std::optional<std::string> result;
    // The escaped text is libcurl's own buffer, so it is copied into the result before curl_free
    // gives it back. "AB:CD" becomes "AB%3ACD".
    if (char* const escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()))) {
        result = escaped;
        curl_free(escaped);
    }
    curl_easy_cleanup(curl);
    return result;
}

} // namespace

// The id and the name are copied out of the set and the setting because gid and the filter in
// receiveNotify still need them once the set is gone. The first build comes after the observers
// are registered, so a change that arrives meanwhile still posts a rebuild.
WindowSetting::WindowSetting(WindowElement* parent, dvrSettingSet* set, dvrSetting* setting)
    : WindowContent(parent, dvr::US("settingrow-") + set->getID() + setting->name(), {}), m_set(set),
      m_setting(setting), m_setId(set->getID()), m_name(setting->name())
{
    borderless = true;
    set->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    set->addObserver(this, DVR_NOTIFY_DESTROYED);
    set->addObserver(this, DVR_NOTIFY_SETTING_LIMITS);
    set->addObserver(this, DVR_NOTIFY_SETTING_OPTIONS);
    refreshSetting();
}

WindowSetting::~WindowSetting()
{
    // Ends the observation while m_lock and the pointers still exist; the members are destroyed
    // only after this body.
    detachNotifiers();
}

dvr::UString WindowSetting::gid() const
{
    return dvr::US("option-") + m_setId + m_name;
}

template <typename T>
void WindowSetting::bindTo(WindowElement* element, wxEventType type, void (WindowSetting::*handler)(T&))
{
    // The tag turns an event type known at run time into one Bind accepts, with wxEvent as the
    // event class, which is why the handlers take a plain wxEvent and cast it themselves where
    // they need more.
    element->Bind(wxEventTypeTag<wxEvent>(type), handler, this);
}

void WindowSetting::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag == DVR_NOTIFY_DESTROYED) {
        std::lock_guard const lock(m_lock);
        // Only the address is compared; the dying set is not used. With both pointers null,
        // editable() refuses every later edit, and a rebuild still waiting in the queue creates no
        // inputs.
        if (notifier == static_cast<dvrNotifier*>(m_set)) {
            m_set = nullptr;
            m_setting = nullptr;
        }
        return;
    }
    // Change, limits and options notices all pass through this filter. The set announces changes
    // of all its settings to every row, so the name decides which row rebuilds; a notice without
    // setting data is dropped.
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    if (change == nullptr || change->getName() != m_name)
        return;
    // Elements may be touched on the page's thread only, so the rebuild is posted. It captures no
    // set or setting: refreshSetting looks at the pointers again under the lock, as the set may be
    // destroyed before the call runs.
    call([this] { refreshSetting(); });
}

void WindowSetting::refreshSetting()
{
    std::lock_guard const lock(m_lock);
    clearLater();
    if (m_set != nullptr && m_setting != nullptr) {
        dvrSetting const& setting = *m_setting;
        WindowRow* row = nullptr;
        // For buttons and multi-choice lists row stays null, and buildInput must place them
        // directly into this element. A new control type that uses row in buildInput must not be
        // added to this condition.
        if (setting.control_type != DVR_BUTTON && setting.control_type != DVR_MULTICHOICE) {
            row = addRow({});
            row->optionRow = true;
            // A check box carries its label itself and gets its tooltip in buildInput, so a label
            // row would show both twice.
            if (setting.control_type != DVR_CHECKBOX) {
                WindowRow* const labelRow = row->addRow({});
                labelRow->addText(setting.label, {});
                if (!setting.tooltip.empty())
                    labelRow->addTooltip(setting.tooltip, {});
            }
        }
        // Kinds for which buildInput returns null, such as choices and the file button, get none
        // of the marks below; their handlers still refuse a read-only setting through editable().
        if (WindowElement* const element = buildInput(row, setting)) {
            if ((setting.flags & DVR_SETTING_READONLY) != 0) {
                if (auto* const input = dynamic_cast<WindowTextInput*>(element))
                    input->setReadOnly(true);
                else
                    element->setDisabled(true);
            }
            // Goes together with the isProtected test in onCheckBoxClicked: this one shows the
            // lock, that one enforces it.
            if (m_set->isProtected() && setting.control_type == DVR_CHECKBOX)
                element->setDisabled(true);
            element->setState((setting.flags & DVR_SETTING_ERROR) != 0 ? StateError : StateNone);
        }
    }
    onModified({});
}

// Creates the input under the id gid(), fills it from the setting and binds its event to the
// handler that writes the edit back. The returned element is the one refreshSetting marks as
// read-only, disabled or in error, so returning null opts a kind out of the marks.
WindowElement* WindowSetting::buildInput(WindowRow* row, dvrSetting const& setting)
{
    std::uint32_t const flags = setting.flags;
    switch (setting.control_type) {
    case DVR_TEXT: {
        // The stored text of a password or secret is not put into the page: the row offers a
        // button that opens the password dialog. With both flags set, the password label wins.
        if ((flags & DVR_SETTING_PASSWORD) != 0 || (flags & DVR_SETTING_SECRET) != 0) {
            dvr::UString const label =
                (flags & DVR_SETTING_PASSWORD) != 0 ? usa_(dvr::US("&Change password...")) : usa_(dvr::US("Password"));
            WindowButton* const button = row->addButton(gid(), label);
            bindTo(button, KEVT_CLICKED, &WindowSetting::onChangePasswordClicked);
            return button;
        }
        if ((flags & DVR_SETTING_MULTILINE) != 0) {
            WindowTextArea* const area =
                row->addTextArea(gid(), setting.getS(), 170, 10, (flags & DVR_SETTING_READONLY) != 0);
            bindTo(area, KEVT_CHANGED, &WindowSetting::onTextChanged);
            return area;
        }
        WindowTextInput* const input = row->addTextInput(gid(), setting.getS(), {});
        bindTo(input, KEVT_CHANGED, &WindowSetting::onTextChanged);
        return input;
    }
    case DVR_BUTTON: {
        WindowButton* const button = addButton(gid(), setting.label);
        bindTo(button, KEVT_CLICKED, &WindowSetting::onButtonClicked);
        return button;
    }
    case DVR_CHOICE:
    case DVR_RULE_CHOICE: {
        WindowSelect* const select = row->addSelect(gid());
        dvr::ChoiceList options;
        int const position = setting.fillOptions(options);
        for (auto const& [label, value] : options)
            select->addChoice(value, label, false, false);
        // fillOptions returns the place of the current value among the options. With three
        // options, 2 selects the last one, while -1 or 3 selects nothing; the sign is tested first
        // because the cast would turn -1 into a huge index.
        if (position >= 0 && static_cast<std::size_t>(position) < options.size())
            select->setSelected(options[static_cast<std::size_t>(position)].second);
        bindTo(select, KEVT_CHANGED, &WindowSetting::onChoiceChanged);
        return nullptr;
    }
    case DVR_MULTICHOICE: {
        WindowElement* marked = nullptr;
        buildCheckList(setting, marked);
        return marked;
    }
    case DVR_COMBO: {
        WindowCombo* const combo = row->addCombo(gid());
        dvr::ChoiceList options;
        setting.fillOptions(options);
        for (auto const& [label, value] : options)
            combo->addOption(value, label);
        // The stored text itself is selected, so a value that matches none of the options can
        // still be shown.
        combo->selected = setting.getS();
        bindTo(combo, KEVT_CHANGED, &WindowSetting::onComboChanged);
        return combo;
    }
    case DVR_SLIDER: {
        WindowSlider* const slider = row->addSlider(gid(), {}, setting.limits);
        slider->setValue(setting.getI());
        bindTo(slider, KEVT_CHANGED, &WindowSetting::onSliderChanged);
        return slider;
    }
    case DVR_CHECKBOX: {
        WindowRow* const boxRow = row->addRow({});
        WindowCheckBox* const box = boxRow->addCheckBox(gid(), setting.label, setting.getI() != 0);
        if (!setting.tooltip.empty())
            boxRow->addTooltip(setting.tooltip, {});
        bindTo(box, KEVT_CHANGED, &WindowSetting::onCheckBoxClicked);
        return box;
    }
    case DVR_LABEL:
        // A label without a value consists of the caption refreshSetting has already added.
        if (setting.value_type == DVR_VALUE_NONE)
            return nullptr;
        return row->addText(setting.getS(), {});
    case DVR_NUMBER: {
        WindowNumber* const number = row->addNumber(gid(), {}, setting.limits);
        number->setValue(setting.getI());
        bindTo(number, KEVT_CHANGED, &WindowSetting::onSpinChanged);
        return number;
    }
    case DVR_FILE_CONTENT: {
        WindowButton* const button = row->addButton(gid(), usa_(dvr::US("&Browse...")));
        bindTo(button, KEVT_CLICKED, &WindowSetting::onFileContentBrowseClicked);
        return nullptr;
    }
    case DVR_FINGERPRINT: {
        WindowElement* marked = nullptr;
        buildFingerprint(row, setting, marked);
        return marked;
    }
    case DVR_COLOR: {
        WindowColor* const color = row->addColor(gid(), setting.getS());
        bindTo(color, KEVT_CHANGED, &WindowSetting::onColorChanged);
        return color;
    }
    default:
        return nullptr;
    }
}

// The marks of the row reach only the last check box made (none without options).
void WindowSetting::buildCheckList(dvrSetting const& setting, WindowElement*& marked)
{
    // An inline list puts its boxes straight into this element; otherwise they stand in a box
    // titled with the setting's label, which then takes the id gid().
    WindowElementContainer* holder = this;
    if ((setting.flags & DVR_SETTING_INLINE) == 0)
        holder = addContent(gid(), setting.label);
    WindowList* const list = holder->addList({}, -1);
    dvr::ChoiceList options;
    setting.fillOptions(options);
    // The set drops duplicates of the stored list and lets each option look up its tick by value,
    // not by label.
    std::set<dvr::UString> selection;
    dvrSetting::deserializeList(setting.getS(), std::inserter(selection, selection.end()));
    for (auto const& [label, value] : options) {
        WindowRow* const row = list->addRow({});
        // Several boxes belong to one setting and cannot share gid(), so each gets a random id.
        // The handler does not need the id: the option's value travels with the binding as user
        // data, which wxWidgets deletes with the binding.
        dvr::UString const boxId = dvr::UString::fromASCII(boost::uuids::to_string(dvrObject::generateUUID()));
        WindowCheckBox* const box = row->addCheckBox(boxId, label, selection.count(value) != 0);
        box->Connect(wxID_ANY, KEVT_CHANGED, wxEventHandler(WindowSetting::onCheckBoxClicked),
                     new StringUserData(value), this);
        marked = box;
    }
}

void WindowSetting::buildFingerprint(WindowRow* row, dvrSetting const& setting, WindowElement*& marked)
{
    dvr::UString const value = setting.getS();
    // The value goes into a query string, where characters such as "&" or "+" would change its
    // meaning. Without an encoding no image is made and marked stays as the caller set it. The
    // title below shows the value unencoded.
    std::optional<std::string> const escaped = curlEscaped(value.getUTF8());
    if (!escaped)
        return;
    WindowImage* const image = row->addImage(gid(), dvr::UString::fromUTF8("/hash/?hexhash=" + *escaped));
    image->setTitle(usa_(dvr::US("Server fingerprint")) + dvr::US(":\n\n") + value);
    marked = image;
}

bool WindowSetting::editable() const
{
    // The null tests must come first, since mayChange takes references.
    return m_set != nullptr && m_setting != nullptr && mayChange(*m_set, *m_setting);
}

bool WindowSetting::mayChange(dvrSettingSet const& set, dvrSetting const& setting)
{
    if ((setting.flags & DVR_SETTING_READONLY) != 0)
        return false;
    // Asked when the change arrives, under the login of that moment, not when the row was built: a
    // row hidden from the login (an administrators' setting, one its dependency switches off) takes
    // no change, nor does a setting of a camera the login may not see.
    if (!set.isVisible(setting.name(), WindowSettingSet::userMask()))
        return false;
    dvrObject const* const owner = set.getObject();
    // The camera right is asked only when the owner is a camera; a set without an owner, or owned
    // by another kind of object, has passed with the visibility test.
    return owner == nullptr || dynamic_cast<dvrCamera const*>(owner) == nullptr ||
           dvr::loginHasCamRights(owner->getName());
}

void WindowSetting::storeText(dvr::UString const& value)
{
    // Uses m_set without a test: callers hold m_lock and have passed editable().
    m_set->setS(m_name, dvr::stripNewlines(value));
}

void WindowSetting::onTextChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (editable())
        storeText(editors::eventValue(event));
}

void WindowSetting::onChoiceChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (!editable())
        return;
    dvr::UString const value = editors::eventValue(event);
    // The browser sends every choice as text; the setting's value type decides the form it is
    // stored in, so "3" becomes the number 3 for an integer setting and stays "3" for a string
    // one.
    if (m_setting->value_type == DVR_VALUE_STRING)
        storeText(value);
    else
        m_set->setI(m_name, leadingNumber(value));
}

void WindowSetting::onComboChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (!editable())
        return;
    dvr::UString value = editors::eventValue(event);
    dvr::ChoiceList options;
    m_setting->fillOptions(options);
    // The input may send the label of an option instead of its value. With an option labelled
    // "Main" of value "0", "Main" is stored as "0"; text that matches no label is stored as typed.
    // The loop must stop at the first match, or the replaced value could be taken for the label of
    // a later option.
    for (auto const& [label, optionValue] : options) {
        if (label == value) {
            value = optionValue;
            break;
        }
    }
    storeText(value);
}

void WindowSetting::onSliderChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (editable())
        m_set->setI(m_name, leadingNumber(editors::eventValue(event)));
}

void WindowSetting::onSpinChanged(wxEvent& event)
{
    onSliderChanged(event);
}

void WindowSetting::onCheckBoxClicked(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (!editable())
        return;
    // Any text other than "true" counts as unticked.
    bool const checked = editors::eventValue(event) == dvr::US("true");
    if (m_setting->control_type == DVR_CHECKBOX) {
        if (!m_set->isProtected())
            m_set->setB(m_name, checked ? 1 : 0);
        return;
    }
    if (m_setting->control_type != DVR_MULTICHOICE)
        return;
    auto const* const option = dynamic_cast<StringUserData const*>(event.GetEventUserData());
    if (option == nullptr)
        return;
    // The new list starts from the stored value, not from the boxes on the page, so one click
    // changes one option. From a and b, ticking c stores a, b and c; ticking b again or unticking
    // an absent option changes nothing.
    std::set<dvr::UString> selection;
    dvrSetting::deserializeList(m_setting->getS(), std::inserter(selection, selection.end()));
    if (checked)
        selection.insert(*option);
    else
        selection.erase(*option);
    m_set->serializeList(m_set->getNum(m_name), selection);
}

void WindowSetting::onColorChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    if (!editable())
        return;
    std::string value = editors::eventValue(event).getUTF8();
    // The leading character is dropped, so "#ff8800" is stored as "ff8800". Text of one character
    // or none is kept as it is.
    if (value.size() > 1)
        value.erase(0, 1);
    storeText(dvr::UString::fromUTF8(value));
}

void WindowSetting::onButtonClicked(wxEvent&)
{
    std::lock_guard const lock(m_lock);
    // A press carries no value, so it is written to the set as 1.
    if (editable())
        m_set->setI(m_name, 1);
}

void WindowSetting::onFileContentBrowseClicked(wxEvent&)
{
    std::lock_guard const lock(m_lock);
    Window* const owner = window();
    if (!editable() || owner == nullptr)
        return;
    owner->requestDialog(new OptionFileSelectDialog(m_set, m_setting));
}

void WindowSetting::onChangePasswordClicked(wxEvent&)
{
    std::lock_guard const lock(m_lock);
    Window* const owner = window();
    if (!editable() || owner == nullptr)
        return;
    // The dialog comes from a replaceable set of factories and may be null. It receives the first
    // limit of the setting and whether this is a password or just a secret.
    Window* const dialog =
        dvr::editorDialogs().passwordDialog(m_setting->limits.first, (m_setting->flags & DVR_SETTING_PASSWORD) != 0);
    if (dialog == nullptr)
        return;
    // The row itself handles the confirmation, so the new text passes the same checks as any other
    // edit.
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &WindowSetting::onChangePasswordConfirmed, this);
    owner->requestDialog(dialog);
}

// The new password (empty: cleared) goes to the set as typed, without CR and LF; the set scrambles
// the text of a password setting before it stores or announces it, so only the scrambled form is kept.
void WindowSetting::onChangePasswordConfirmed(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    auto const* const confirmed = dynamic_cast<KWindowEvent const*>(&event);
    // Asked again, not relied on from the click: the login's rights or the set may have changed
    // while the dialog was open.
    if (!editable() || confirmed == nullptr)
        return;
    storeText(confirmed->firstText());
}
