// OptionFileSelectDialog: the upload of a file's content, as base64 text, into one text setting.
#include "editors/option_file_select_dialog.h"

#include "editors/window_setting.h"
#include "objects/setting_set.h"
#include "tools/base64.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_text.h"

#include <thread>
#include <vector>

OptionFileSelectDialog::OptionFileSelectDialog(dvrSettingSet* set, dvrSetting* setting, std::chrono::milliseconds wait)
    : Window(dvr::US("optionfileselectdialog"), usa_(dvr::US("Select file")), {400, 200}), m_wait(wait),
      m_setting(setting), m_set(set)
{
    WindowContent* const content = addContent({}, dvr::US("optionfileselect"));
    addLineBreak();
    addFile(dvr::US("optionfile"), dvr::US("*.*"), usa_(dvr::US("Select file")), usa_(dvr::US("Submit")));
    addLineBreak();
    m_errorText = addErrorText(dvr::US("errorText"), {});
    content->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &OptionFileSelectDialog::onSubmit, this);
    if (set != nullptr)
        set->addObserver(this, DVR_NOTIFY_DESTROYED);
}

OptionFileSelectDialog::~OptionFileSelectDialog()
{
    detachNotifiers();
}

void OptionFileSelectDialog::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    std::lock_guard const lock(m_lock);
    if (flag != DVR_NOTIFY_DESTROYED || notifier != static_cast<dvrNotifier*>(m_set))
        return;
    m_set = nullptr;
    m_setting = nullptr;
}

dvr::UString OptionFileSelectDialog::errorText() const
{
    return m_errorText->text();
}

// A file too large or not base64 leaves the dialog open with its error text and the setting as it
// was; an empty or missing entry stores the empty text. The decoded bytes serve only the check.
void OptionFileSelectDialog::onSubmit(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    // Asked at the submit, under the login of that moment, as every edit of the row is.
    if (m_setting == nullptr || m_set == nullptr || !WindowSetting::mayChange(*m_set, *m_setting))
        return;
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    KWindowElementContainerEvent::Values const values =
        submission != nullptr ? submission->values() : KWindowElementContainerEvent::Values();
    requestBusy();
    m_errorText->setText({});
    std::this_thread::sleep_for(m_wait);
    requestUnbusy();

    auto const found = values.find(dvr::US("optionfile"));
    dvr::UString const entry = found != values.end() ? found->second : dvr::UString();
    if (entry.getUTF8().size() > maximumEncodedSize) {
        m_errorText->setText(usa_(dvr::US("The maximum file size is 1MB.")));
        return;
    }
    std::vector<unsigned char> scratch(entry.getUTF8().size() + 1);
    if (!dvr::base64decode(entry.getUTF8().c_str(), scratch.data(), static_cast<unsigned>(scratch.size()), nullptr)) {
        m_errorText->setText(dvr::US("Invalid file encoding"));
        return;
    }
    m_set->setSn(m_setting->name(), entry);
    requestClose();
}
