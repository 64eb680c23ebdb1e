// Texts the editors share and the rights test of a copy target.
#include "editors/editor_texts.h"

#include "devices/camera.h"
#include "objects/core_services.h"
#include "users/directory.h"
#include "window/window_element_events.h"

#include <wx/translation.h>

namespace editors {

dvr::UString plural(char const* singular, char const* pluralForm, unsigned long count)
{
    wxString const one = wxString::FromUTF8(singular);
    wxString const many = wxString::FromUTF8(pluralForm);
    // Without a translations object the form is chosen here by the English rule: 1 takes the
    // singular, 0 and 2 the plural.
    if (wxTranslations::Get() == nullptr)
        return dvr::UString::fromWX(count == 1 ? one : many);
    return dvr::UString::fromWX(wxGetTranslation(one, many, static_cast<unsigned>(count)));
}

bool mayAdjustSettingsOf(dvrObject const& object)
{
    // The object's runtime type selects the rule: a camera needs access to that very camera as
    // well as the right, while other objects need the one right only.
    if (dynamic_cast<dvrCamera const*>(&object) != nullptr)
        return dvr::loginHasCamRights(object.getName()) && dvr::loginHasRights(dvr::US("c_camsetup"));
    return dvr::loginHasRights(dvr::US("c_devsetup"));
}

dvr::UString eventValue(wxEvent const& event)
{
    auto const* const element = dynamic_cast<KWindowElementEvent const*>(&event);
    return element != nullptr ? element->value() : dvr::UString();
}

dvrSharedObject<dvrCamera> cameraNamed(dvr::UString const& name)
{
    if (name.empty())
        return {};
    // The first match ends the search, even if it is no camera and the result is therefore empty.
    // No right is tested here; that is left to the caller.
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras())
        if (object->nameMatches(name))
            return object.dynamicCast<dvrCamera>();
    return {};
}

} // namespace editors
