// WebCallRequestEvent's constructor.
#include "window/web_call_request_event.h"

#include "window/window_events.h"

#include <utility>

WebCallRequestEvent::WebCallRequestEvent(std::shared_ptr<WindowElementLife const> element,
                                         std::function<void()> function)
    : wxEvent(0, KEVT_CALL_REQUESTED), m_element(std::move(element)), m_function(std::move(function))
{
}
