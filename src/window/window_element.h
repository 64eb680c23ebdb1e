// WindowElement: the base of every node of a window's element tree (texts, inputs, containers, the
// camera panel, the window itself): identity, presentation flags, XML form, browser input and the
// modification events that tell the presenting page what changed.
#pragma once

#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "text/ustring.h"

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class Window;
class WebWindowReply;
class WindowCallChannel;
class WindowElementLife;
class KWindowElementModifiedEvent;
struct _xmlNode;

// An element is made by a container's factory (or, for a window, by its owner), owned by the
// container that holds it and deleted by it; a window is owned by the page that presents it. The
// element is the event source of its own events: the window's code binds KEVT_CLICKED and
// KEVT_CHANGED on it, the container that holds it binds KEVT_MODIFIED and passes it upward.
//
// Threads: everything but call runs on the thread of the page that presents the window (or, before
// the window is opened, on the thread that builds it); the element has no lock. Code on other
// threads (camera or settings notifications) hands its work over with call. Elements are destroyed
// on the page's thread only.
//
// The dvrObserver base lets subclasses watch cameras and settings; the dvrNotifier base lets others
// watch whether the element still exists.
class WindowElement : public wxEvtHandler, public dvrObserver, public dvrNotifier {
public:
    enum State : std::int32_t { StateNone = 0, StateHighlight = 1, StateError = 2, StateSuccess = 3 };
    enum Style : std::int32_t { StyleNone = 0, StyleLoginScreen = 1, StyleBorderless = 2 };
    // The XML attributes by name, in byte order of the names.
    using Attributes = std::map<dvr::UString, dvr::UString>;

    // parent: the container whose factory makes the element (for a window's factories the window),
    // null for a window or an element made outside a container; never changed. The element is not
    // added to the parent here: the factory does that. It shares the parent's call channel.
    WindowElement(WindowElement* parent, dvr::UString const& id);
    WindowElement(WindowElement const&) = delete;
    WindowElement& operator=(WindowElement const&) = delete;
    ~WindowElement() override;

    // The XML tag.
    virtual dvr::UString name() const = 0;
    // The element's own XML attributes; none by default.
    virtual Attributes confs() const;
    // A reply of the browser addressed to this element; ignored by default.
    virtual void onReply(WebWindowReply* reply);
    // A positive value makes the element part of its window's periodic refresh; 0 by default.
    virtual std::int32_t refreshRate() const;
    // Called on each periodic refresh; does nothing by default.
    virtual void refresh();
    // Adds child nodes to the element's XML node; none by default.
    virtual void onAddXml(_xmlNode* node) const;
    // Runs first when the browser changes the element's value; does nothing by default.
    virtual void onChange(dvr::UString const& value);

    WindowElement* parent() const { return m_parent; }
    // The root of the parent chain as a window; null when the root is no window, and for an element
    // without parent (a window itself included).
    Window* window() const;
    dvr::UString id() const { return m_id; }
    State state() const { return m_state; }
    Style style() const { return m_style; }
    bool isHidden() const { return m_hidden; }
    bool isBusy() const { return m_busy; }
    bool isDisabled() const { return m_disabled; }
    bool isSilent() const { return m_silent; }

    // "highlight", "error", "success"; the empty text for 0 and for any other value.
    static dvr::UString toString(State state);

    // A browser click: KEVT_CLICKED with the value, processed on the element at once.
    void click(dvr::UString const& value);
    // A browser change: onChange(value) first, then KEVT_CHANGED with the value.
    void change(dvr::UString const& value);

    // Each stores the value and raises KEVT_MODIFIED with its one flag set, on every call, also when
    // the value is unchanged.
    void setHidden(bool hidden);
    void setBusy(bool busy);
    void setDisabled(bool disabled);
    void setState(State state);
    // Each stores the value and raises KEVT_MODIFIED without flag and with an empty attribute.
    void setStyle(Style style);
    void setSilent(bool silent);

    // The element's XML node, detached: the caller attaches it (and so owns it). Tag from name(),
    // children from onAddXml, attributes from confs() plus the base attributes ("busy", "disabled",
    // "hidden", "id", "silent", "state", "style"), written in byte order of their names, also when
    // empty. A flag that is off writes nothing; an empty id writes no "id".
    _xmlNode* toXml() const;

    // Hands the function to the page that presents the window, which runs it later on its own thread,
    // unless the element has been destroyed by then. Without such a page it never runs. Any thread,
    // while the element exists: a notification delivered to the element's observer part does (the
    // element's destructor detaches it first and waits for a delivery in progress). False when the
    // request was dropped at once (no page attached).
    bool call(std::function<void()> const& function);

    // The text translated through the framework's catalogue (itself when there is none), with each
    // single "&" removed and each "&&" made one "&".
    static dvr::UString usa_(dvr::UString const& text);

    // The channel that call uses, shared by the whole tree below a root.
    std::shared_ptr<WindowCallChannel> const& callChannel() const { return m_calls; }

protected:
    // Raises KEVT_MODIFIED without flag and with the changed XML attribute's name (empty: the element
    // as a whole is to be shown again). Subclasses call it for every change of their own fields.
    void onModified(dvr::UString const& attribute);

private:
    // Raises KEVT_MODIFIED with the one flag set.
    void raiseFlagChange(bool KWindowElementModifiedEvent::*flag);

    WindowElement* const m_parent;
    dvr::UString const m_id;
    State m_state = StateNone;
    bool m_silent = false;
    bool m_disabled = false;
    Style m_style = StyleNone;
    bool m_busy = false;
    bool m_hidden = false;
    std::shared_ptr<WindowCallChannel> const m_calls;
    std::shared_ptr<WindowElementLife> const m_life;
};
