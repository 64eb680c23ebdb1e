// The values of an option filler's choices, for check cases that compare them.
#include "selfcheck/option_filler_to_array_string.h"

#include "objects/setting.h"

#include <wx/arrstr.h>

namespace dvr {

void optionFillerToArrayString(OptionFiller const* filler, wxArrayString* array)
{
    if (filler == nullptr || array == nullptr)
        return;
    ChoiceList choices;
    filler->fill(choices);
    for (auto const& choice : choices)
        array->Add(choice.second.getWX());
}

} // namespace dvr
