// OptionFileSelectDialog: the dialog through which the user uploads a file's content into one text
// setting of a setting set.
#pragma once

#include "window/window.h"

#include <chrono>
#include <mutex>

class WindowText;
class dvrSetting;
class dvrSettingSet;

// Made by a setting row's "Browse..." button and handed to the page with requestDialog, which owns
// it from then on. The browser sends the chosen file as bare base64 text under the file input's id;
// a submit checks its size (at most 1,500,000 base64 bytes) and its alphabet and stores the base64
// text itself, unchanged, with setSn (no "set" command). A submit from a login that may not change
// the setting at that moment (WindowSetting::mayChange) stores nothing. The set and the setting are not owned.
//
// Threads: built and submitted on the page's thread; the submit waits (500 ms by default) and holds
// that page meanwhile. receiveNotify runs on the thread that destroys the set and clears the two
// pointers under m_lock, which the submit holds while it uses them, so a set never goes away during
// a submit's store.
class OptionFileSelectDialog : public Window {
public:
    // The longest base64 text accepted, in bytes.
    static constexpr std::size_t maximumEncodedSize = 1500000;

    OptionFileSelectDialog(dvrSettingSet* set, dvrSetting* setting,
                           std::chrono::milliseconds wait = std::chrono::milliseconds(500));
    ~OptionFileSelectDialog() override;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;
    void onSubmit(wxEvent& event);

    // The error text shown under the file input (empty when none).
    dvr::UString errorText() const;

private:
    std::chrono::milliseconds const m_wait;
    mutable std::recursive_mutex m_lock;
    dvrSetting* m_setting = nullptr; // guarded by m_lock; not owned
    dvrSettingSet* m_set = nullptr;  // guarded by m_lock; not owned
    WindowText* m_errorText = nullptr;
};
