// WebCallRequestEvent: a function that an element hands to the page that presents its window, to be
// run on the page's thread while the element still exists.
#pragma once

#include <wx/event.h>

class WebObjectPointer;
class dvrNotifier;

#include <atomic>
#include <functional>
#include <memory>

// Whether an element still exists. The element makes one at construction and marks it gone in its
// destructor; call requests hold copies of the handle. Elements are destroyed only on the page's
// thread, which is also the thread that asks isAlive before it runs a request, so the answer cannot
// change between the question and the run.
class WindowElementLife {
public:
    bool isAlive() const { return m_alive.load(); }
    void end() { m_alive = false; }

private:
    std::atomic<bool> m_alive = true;
};

// The request of KEVT_CALL_REQUESTED: a copy of the function and a watch on the element or object
// that asked. Any thread may make, copy and drop one; the function is run only by the page's thread,
// and only while isObjectValid() holds. Copies share the watch.
class WebCallRequestEvent : public wxEvent {
public:
    WebCallRequestEvent(std::shared_ptr<WindowElementLife const> element, std::function<void()> function);
    // Issued by any notifier (a page, a page's helper): valid until the issuer is destroyed; a null
    // issuer makes a request that is never valid.
    WebCallRequestEvent(dvrNotifier* issuer, std::function<void()> function);

    wxEvent* Clone() const override { return new WebCallRequestEvent(*this); }

    // False once the element or object that asked has been destroyed.
    bool isObjectValid() const;
    std::shared_ptr<WebObjectPointer> const& objectPointer() const { return m_object; }
    std::function<void()> const& function() const { return m_function; }

private:
    std::shared_ptr<WindowElementLife const> m_element;
    std::shared_ptr<WebObjectPointer> m_object;
    std::function<void()> m_function;
};
