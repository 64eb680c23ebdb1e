// WindowSetting: the row editor of one setting of a setting set: the input its control type asks for,
// filled from the stored value, with every browser edit written back to the set.
#pragma once

#include "window/window_containers.h"

#include <wx/object.h>

#include <mutex>

class dvrSetting;
class dvrSettingSet;

// The option value of one check box of a multi-choice list, attached to that box's event binding,
// which owns it.
class StringUserData : public wxObject, public dvr::UString {
public:
    explicit StringUserData(dvr::UString const& value) : dvr::UString(value) {}
};

// Made by addSetting (editors/editor_factories.h) into a container, which owns it. Its id is
// "settingrow-" + the set's id + the setting's name, its input's "option-" + the same. It keeps no copy
// of the value: each edit goes to the set (setS, setI, setB, which issue the "set" command), whose
// change notice makes the row rebuild itself from the stored value. Text from the browser loses CR
// and LF first. Read-only settings (flag 0x2) and check boxes of a protected set are refused here too,
// not only shown disabled.
//
// Threads: built, rebuilt and edited on the page's thread. receiveNotify runs on the thread that
// changed or destroyed the set: it posts the rebuild with call, or clears the two pointers. m_lock
// guards the pointers; the page thread holds it while it uses them, so the set cannot finish its
// destruction meanwhile (it announces it first). The set and the setting are not owned.
class WindowSetting : public WindowContent {
public:
    WindowSetting(WindowElement* parent, dvrSettingSet* set, dvrSetting* setting);
    ~WindowSetting() override;

    // Replaces every child with the inputs of the setting as it is now; with the set gone, only
    // raises the modified notice. The old children are deleted after the page's current message.
    void refreshSetting();
    // The input's id: "option-" + the set's id + the setting's name.
    dvr::UString gid() const;
    // Whether the current login may change the setting now: it is not read-only, the login sees it
    // (WindowSettingSet::userMask) and may see the camera that owns the set. Asked by every edit of a
    // row and by the dialogs a row opens when they store.
    static bool mayChange(dvrSettingSet const& set, dvrSetting const& setting);

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    void onTextChanged(wxEvent& event);
    void onChangePasswordClicked(wxEvent& event);
    void onChangePasswordConfirmed(wxEvent& event);
    void onButtonClicked(wxEvent& event);
    void onChoiceChanged(wxEvent& event);
    void onComboChanged(wxEvent& event);
    void onSliderChanged(wxEvent& event);
    void onSpinChanged(wxEvent& event);
    void onCheckBoxClicked(wxEvent& event);
    void onColorChanged(wxEvent& event);
    void onFileContentBrowseClicked(wxEvent& event);

private:
    // The element of the input, built into row (or into the editor for the kinds that have no row);
    // null when the kind builds none that the marks concern.
    WindowElement* buildInput(WindowRow* row, dvrSetting const& setting);
    void buildCheckList(dvrSetting const& setting, WindowElement*& marked);
    void buildFingerprint(WindowRow* row, dvrSetting const& setting, WindowElement*& marked);
    template <typename T> void bindTo(WindowElement* element, wxEventType type, void (WindowSetting::*handler)(T&));
    // Whether an edit may be stored now: the set lives and mayChange. m_lock held.
    bool editable() const;
    void storeText(dvr::UString const& value);

    mutable std::recursive_mutex m_lock;
    dvrSettingSet* m_set = nullptr;  // guarded by m_lock; not owned
    dvrSetting* m_setting = nullptr; // guarded by m_lock; not owned
    dvr::UString const m_setId;
    dvr::UString const m_name;
};
