// Window: the root of an element tree, one page or one dialog of the web user interface, with its
// title, size, required rights, button rows and the requests through which window code asks its page
// to show, hide, close, notify, download, set cookies, open dialogs and run page commands.
#pragma once

#include "tools/geometry.h"
#include "window/web_command.h"
#include "window/window_element_container.h"

#include <vector>

class WindowButton;
class WindowCallSink;
class WindowContent;

// A container whose own children are content areas: every element added to a window goes into its
// last content area (made when there is none). A window is a dialog when its width is not 0. The
// concrete windows derive from it, build their elements in their constructors and bind their
// handlers; the page that presents a window owns it, binds its handlers for the requests on it,
// attaches its call sink and deletion list, and calls onReady, refresh and onAboutToClose.
//
// Page thread only (or the building thread before the window is opened); no lock. A request runs
// synchronously on the calling thread: without a page's handlers it has no effect (requestClose
// still marks the window).
class Window : public WindowElementContainer {
public:
    // The rights a window can require; toString gives the user right's name.
    enum AccessRight : std::int32_t {
        Users = 0,
        Groups = 1,
        Rules = 2,
        DeviceSetup = 3,
        CameraSetup = 4,
        RecordingSpaces = 5,
        Live = 6,
        Setup = 7,
        Recordings = 8,
        Quit = 9,
    };

    // The rights a window or a whole page requires, in the order added. A plain value.
    class AccessRights {
    public:
        AccessRights() = default;
        AccessRights(std::initializer_list<AccessRight> rights) : m_rights(rights) {}

        AccessRights& add(AccessRight right)
        {
            m_rights.push_back(right);
            return *this;
        }
        // Whether the set holds the right.
        bool operator&(AccessRight right) const;
        // Whether the login of the calling thread holds every right of the set, asked in order; the
        // first refused one ends the check. An empty set passes, also without login.
        bool hasRights() const;
        std::vector<AccessRight> const& rights() const { return m_rights; }
        bool empty() const { return m_rights.empty(); }

    private:
        std::vector<AccessRight> m_rights;
    };

    // A page window: no title, size 0 x 0.
    explicit Window(dvr::UString const& id);
    // A dialog when the width is not 0.
    Window(dvr::UString const& id, dvr::UString const& title, math::Size_template<int> const& size);
    ~Window() override;

    dvr::UString name() const override;
    // None for a page window; for a dialog "type", "title", "width", "height", "draggable",
    // "resizable", "fullscreen", and "showCloseButton" and "closeOnEscape" as "false" when the close
    // button is hidden.
    Attributes confs() const override;
    // On the first call gathers the refreshable elements (the list is never gathered again, so an
    // element added later is never refreshed); on every call refreshes each of them in order.
    void refresh() override;
    // Into the last content area, made first (empty title, random id) when there is none.
    void addChild(WindowElement* element, InsertPos pos) override;

    // The rights a user needs to see the window; none by default.
    virtual AccessRights rightsRequired() const;
    // Called by the page once the window has been sent to the browser; does nothing by default.
    virtual void onReady();
    // Called by the page when the browser closed the dialog, just before it deletes it; nothing by
    // default.
    virtual void onAboutToClose();

    bool isDialog() const { return m_width != 0; }
    dvr::UString title() const { return m_title; }
    math::Size_template<int> size() const { return {m_width, m_height}; }
    bool isCloseRequested() const { return m_closeRequested; }
    void setFullscreen();
    void setShowCloseButton(bool show);
    // Whether the login of the calling thread may see the window (rightsRequired().hasRights()).
    bool hasRights() const;
    // "c_users" to "c_quit"; the empty text for any other value.
    static dvr::UString toString(AccessRight right);

    // The window's first child as a content area; null when it has none or the first is none.
    WindowContent* content() const;
    // A new content area at the end of the window's own children; an empty id becomes a random
    // decimal number. Note the order: title, then id.
    WindowContent* addContent(dvr::UString const& title, dvr::UString const& id);
    // Button rows at the end of the last content area (labels translated when made).
    void addOkRow();
    WindowButton* addYesNoRow();
    WindowButton* addOkCancelRow();

    // The page's side: where call requests of the tree go (null detaches; detach before the page
    // goes), and the list into which discarded elements go until the page's message is handled (null:
    // each container keeps its own).
    void setCallSink(WindowCallSink* sink);
    void setDeletionList(WindowDeletionList* list) { m_deletions = list; }
    WindowDeletionList* deletionList() const { return m_deletions; }

    // Requests to the page: each raises its event on the window at once.
    void requestShow();
    void requestHide();
    // Marks the window close-requested first.
    void requestClose();
    void requestBusy();
    void requestUnbusy();
    void requestMenuUpdate();
    void requestPositiveNotice(dvr::UString const& text);
    void requestNegativeNotice(dvr::UString const& text);
    void requestLink(dvr::UString const& url);
    void requestSaveAs(dvr::UString const& data, dvr::UString const& fileName);
    void requestCookie(dvr::UString const& name, dvr::UString const& value);
    // The page's handler takes the dialog over (and must not Skip the event); when no handler takes
    // the request, the dialog is deleted.
    void requestDialog(Window* dialog);
    void requestCommand(WebCommandMessage::Command command);

protected:
    // For a window that learns its title while it builds itself, before it is shown: raises nothing.
    void setTitleBeforeShown(dvr::UString const& title) { m_title = title; }

private:
    void raiseRequest(wxEventType type, dvr::UString const& first = {}, dvr::UString const& second = {},
                      std::int32_t negative = 0);
    WindowRow* addButtonRow();

    dvr::UString m_title;
    int const m_width = 0;
    int const m_height = 0;
    bool m_fullscreen = false;
    bool const m_draggable = true;
    bool const m_resizable = true;
    bool m_showCloseButton = true;
    bool m_refreshableGathered = false;
    std::vector<WindowElement*> m_refreshable; // not owned
    bool m_closeRequested = false;
    WindowDeletionList* m_deletions = nullptr; // the page's, not owned
};
