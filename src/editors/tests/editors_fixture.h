// Helpers of the editors' tests: a window presented by a stand-in page (its call queue, deletion list
// and the dialogs it is asked to open), the recording console and save services, and lookups of the
// elements an editor built.
#pragma once

#include "devices/device_services.h"
#include "objects/object.h"
#include "objects/tests/setting_fixture.h"
#include "runtime/service.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/user.h"
#include "window/window.h"
#include "window/window_call_queue.h"
#include "window/window_deletion_list.h"
#include "window/window_element_container.h"
#include "window/window_events.h"
#include "window/window_request_events.h"
#include "windows/editor_dialog_makers.h"

#include <memory>
#include <string>
#include <vector>

namespace editors_fixture {

// The page's part for the windows made on the calling thread, which acts as the page's thread: its
// own window and any other it is asked to present. Queued calls run and discarded elements go in
// settle(); dialogs the windows ask for are kept in dialogs, the notices they ask to show in notices
// ("+" or "-" before the text); close requests are counted by the windows themselves.
class Page : public wxEvtHandler {
public:
    Page() { present(window); }
    ~Page() override
    {
        withdraw(window);
        deletions.deleteAll();
    }
    Page(Page const&) = delete;
    Page& operator=(Page const&) = delete;

    // Hands the window's queued calls, discarded elements, dialogs and notices to this page. A
    // presented window is withdrawn or destroyed before the page.
    void present(Window& presented)
    {
        presented.setCallSink(&queue);
        presented.setDeletionList(&deletions);
        presented.Bind(wxEventTypeTag<wxEvent>(KEVT_OPEN_DIALOG_REQUESTED), &Page::onDialog, this);
        presented.Bind(wxEventTypeTag<wxEvent>(KEVT_NOTICE_REQUESTED), &Page::onNotice, this);
    }
    // Undoes present(); what the window discarded until now stays here until the next settle().
    void withdraw(Window& presented)
    {
        presented.setCallSink(nullptr);
        presented.setDeletionList(nullptr);
        presented.Unbind(wxEventTypeTag<wxEvent>(KEVT_OPEN_DIALOG_REQUESTED), &Page::onDialog, this);
        presented.Unbind(wxEventTypeTag<wxEvent>(KEVT_NOTICE_REQUESTED), &Page::onNotice, this);
    }

    // Runs the posted work and deletes what the editors discarded, as a page does after a message.
    void settle()
    {
        queue.runPending();
        deletions.deleteAll();
    }

    template <typename T> T* lastDialog() const
    {
        return dialogs.empty() ? nullptr : dynamic_cast<T*>(dialogs.back().get());
    }

    // The confirmation and password dialogs that the editors ask for.
    dvr::Installed<dvr::EditorDialogs, dvr::WindowEditorDialogs> const dialogMakers;
    WindowCallQueue queue;
    WindowDeletionList deletions;
    Window window{dvr::US("page")};
    std::vector<std::unique_ptr<Window>> dialogs;
    std::vector<std::string> notices;

private:
    void onDialog(wxEvent& event)
    {
        if (auto* const request = dynamic_cast<KWindowDialogRequestEvent*>(&event))
            dialogs.emplace_back(request->dialog());
    }
    void onNotice(wxEvent& event)
    {
        auto const& notice = static_cast<KWindowEvent&>(event);
        notices.push_back((notice.negative() != 0 ? "-" : "+") + notice.firstText().getUTF8());
    }
};

// A directory that lists the cameras and copy targets the test gives, and nothing else.
class ListDirectory : public dvr::Directory {
public:
    std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore*) override { return nullptr; }
    dvrAbstractUserManager* userManager() override { return nullptr; }
    std::vector<dvrSharedObject<dvrUser>> users() override { return {}; }
    std::vector<dvrSharedObject<dvrObject>> cameras() override { return listedCameras; }
    std::vector<dvrSharedObject<dvrObject>> devices() override { return {}; }
    dvrSharedObject<dvrObject> deviceByType(dvr::UString const&) override { return {}; }
    dvrSharedObject<dvrObject> device(dvr::UString const&) override { return {}; }
    dvr::UString databasePath() override { return {}; }
    void copyCompatibleObjects(dvrObject const&, std::vector<dvrSharedObject<dvrObject>>& compatible,
                               std::vector<dvrSharedObject<dvrObject>>& other) override
    {
        compatible = targets;
        other = refused;
    }
    std::vector<dvrSharedObject<dvrObject>> listedCameras;
    std::vector<dvrSharedObject<dvrObject>> targets;
    std::vector<dvrSharedObject<dvrObject>> refused;
};

// Global settings the test fills.
class Globals : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return &settings; }
    bool isInitializing() override { return false; }
    dvrSettingSet settings;
};

// What an editor of rules needs around it: the page presenting its window, stand-in device services,
// the listing directory and the global settings, installed for the fixture's lifetime.
struct RuleEditorServices {
    Page page;
    dvr::ScopedDeviceServices devices{dvr::DeviceServices::standIn()};
    dvr::Installed<dvr::Directory, ListDirectory> directory;
    dvr::Installed<dvr::GlobalState, Globals> globals;
};

// Every element of type T below the container, in pre-order.
template <typename T> void collect(WindowElementContainer const& container, std::vector<T*>& found)
{
    for (WindowElement* const child : container.children()) {
        if (auto* const typed = dynamic_cast<T*>(child))
            found.push_back(typed);
        if (auto const* const inner = dynamic_cast<WindowElementContainer const*>(child))
            collect(*inner, found);
    }
}

template <typename T> std::vector<T*> all(WindowElementContainer const& container)
{
    std::vector<T*> found;
    collect(container, found);
    return found;
}

// The element of that id below the container, as T; null when absent or of another type.
template <typename T> T* find(WindowElementContainer const& container, char const* id)
{
    return dynamic_cast<T*>(container.element(dvr::UString::fromUTF8(id)));
}

} // namespace editors_fixture
