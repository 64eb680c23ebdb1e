// The values of an option filler's choices appended to a framework string array.
#include "selfcheck/option_filler_to_array_string.h"

#include "objects/setting.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/arrstr.h>

namespace {

class TwoChoices : public dvr::OptionFiller {
public:
    void fill(dvr::ChoiceList& list) const override
    {
        list.emplace_back("Front door", "cam1");
        list.emplace_back("Käytävä", "cam2");
    }
};

} // namespace

TEST(ValuesAreAppendedInTheFillersOrderWithoutLabels)
{
    TwoChoices const filler;
    wxArrayString values;
    values.Add("kept");
    dvr::optionFillerToArrayString(&filler, &values);
    CHECK_EQUAL(3u, values.GetCount());
    if (values.GetCount() == 3) {
        CHECK_EQUAL(wxString("kept"), values[0]);
        CHECK_EQUAL(wxString("cam1"), values[1]);
        CHECK_EQUAL(wxString("cam2"), values[2]);
    }

    dvr::optionFillerToArrayString(nullptr, &values);
    dvr::optionFillerToArrayString(&filler, nullptr);
    CHECK_EQUAL(3u, values.GetCount());
}
