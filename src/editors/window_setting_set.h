// WindowSettingSet: the editor of a whole setting set, or of one group of it: top-level groups as
// tabs, nested groups as titled boxes, one row editor per setting, rows shown and hidden as the
// user's level and the dependencies say, and copy buttons on groups whose settings can be copied.
#pragma once

#include "window/window_containers.h"

#include <map>
#include <mutex>

class WindowSetting;
class dvrSetting;
class dvrSettingSet;

// Made by addSettingSet (editors/editor_factories.h) into a container, which owns it; id
// "settingset-" + the set's id. The tree is built once: every setting that can ever be shown gets a
// row, built hidden while the user may not see it or its dependency fails; afterwards rows and boxes
// are only shown and hidden as the set reports flag changes and value changes of settings others
// depend on. The copy button of a group ("copysettings-" + its end entry's index) opens the copy
// dialog with the group's copyable settings and the objects the login may adjust; the others of the
// same kind are listed as refused.
//
// Threads: built, updated and clicked on the page's thread. receiveNotify runs on the thread that
// changed or destroyed the set; it only posts the work with call. m_lock guards the set pointer; the
// page thread holds it while it reads the set, so the set cannot finish its destruction meanwhile.
// Work posted before the destruction finds the pointer null, or another set, and is dropped. The set
// is not owned.
class WindowSettingSet : public WindowContent {
public:
    // An empty group, or one the set has no group-begin entry for, shows the whole set.
    WindowSettingSet(WindowElement* parent, dvrSettingSet* set, dvr::UString const& group);
    ~WindowSettingSet() override;

    // Shows or hides the row of the entry at index (for a group begin, of every entry of the group);
    // index ends at the last entry handled (the group's end entry for a group).
    void updateVisibility(dvrSettingSet const* set, int& index);

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;
    void onCopySettingsClicked(wxEvent& event);

    // The mask of the calling thread's login: 129 for an administrator, the system login and in god
    // mode, else 1.
    static int userMask();

private:
    void build();
    void addCopyButton(WindowContent* box, int endIndex);
    // Posts the re-evaluation of every entry that depends on the named setting of set.
    void updateDependants(dvrSettingSet const* set, dvr::UString const& name);

    mutable std::recursive_mutex m_lock;
    dvrSettingSet* m_set = nullptr; // guarded by m_lock; not owned
    dvr::UString const m_group;
    std::map<dvrSetting const*, WindowSetting*> m_rows; // page thread; the rows are owned by the tree
};
