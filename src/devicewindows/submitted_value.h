// The value a dialog's form submitted for one of its inputs.
#pragma once

#include "text/ustring.h"
#include "window/window_element_container_event.h"

namespace devicewindows {

// The value submitted for the input with this id; the empty text when the submission has none or the
// event is no submission.
inline dvr::UString submittedValue(wxEvent const& event, dvr::UString const& id)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    if (submission == nullptr)
        return {};
    auto const found = submission->values().find(id);
    return found != submission->values().end() ? found->second : dvr::UString();
}

} // namespace devicewindows
