// WebCallRequestEvent's constructors and its validity.
#include "window/web_call_request_event.h"

#include "window/web_object_pointer.h"
#include "window/window_events.h"

#include <utility>

// Leaves m_object null, so validity rests on the element's handle alone.
WebCallRequestEvent::WebCallRequestEvent(std::shared_ptr<WindowElementLife const> element,
                                         std::function<void()> function)
    : wxEvent(0, KEVT_CALL_REQUESTED), m_element(std::move(element)), m_function(std::move(function))
{
}

// The watch is made even for a null issuer; it then holds null and the request is invalid from the
// start.
WebCallRequestEvent::WebCallRequestEvent(dvrNotifier* issuer, std::function<void()> function)
    : wxEvent(0, KEVT_CALL_REQUESTED), m_object(std::make_shared<WebObjectPointer>(issuer)),
      m_function(std::move(function))
{
}

bool WebCallRequestEvent::isObjectValid() const
{
    // The element's handle decides alone when there is one. A request made with a null handle has
    // neither watch and is invalid.
    if (m_element)
        return m_element->isAlive();
    return m_object && m_object->notifier() != nullptr;
}
