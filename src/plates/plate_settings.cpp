// The global settings of licence-plate recognition.
#include "plates/plate_settings.h"

#include "objects/setting_set.h"

#include <wx/intl.h>

namespace {

dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(wxString::FromUTF8(text)));
}

} // namespace

void initANPRSettings(dvrSettingSet& settings)
{
    dvr::UString const group = dvr::US("anpr_label");
    {
        // The group closes when the last handle of its finalizer goes, at the end of this block.
        auto const finalizer = settings.createGroup(group, tr("Licence plate recognition"));

        settings.addHidden(dvr::US("showanprcontrols"), DVR_VALUE_INT);

        settings.add(dvr::US("anprareastay"), tr("Track vehicles staying in an area"), dvr::UString(),
                     {DVR_CHECKBOX, DVR_VALUE_INT});
        settings.add(dvr::US("anprareastay_for_unknown"), tr("Track unknown vehicles staying in an area"),
                     dvr::UString(), {DVR_CHECKBOX, DVR_VALUE_INT});

        settings.add(dvr::US("anprtransliterate"), tr("Compare plates by transliteration"), dvr::UString(),
                     {DVR_CHECKBOX, DVR_VALUE_INT});

        settings.add(dvr::US("anprmissinglettertolerance"), tr("Tolerated missing letters"), dvr::UString(),
                     {DVR_NUMBER, DVR_VALUE_INT}, {0, 99}, 0);
        settings.setIn(dvr::US("anprmissinglettertolerance"), 1);

        settings.add(dvr::US("anpr_maxplatedaysenabled"), tr("Limit the age of stored plates"), dvr::UString(),
                     {DVR_CHECKBOX, DVR_VALUE_INT});
        settings.setIn(dvr::US("anpr_maxplatedaysenabled"), 0);

        settings.add(dvr::US("anpr_maxplatedays"), tr("Maximum plate age (days)"), dvr::UString(),
                     {DVR_NUMBER, DVR_VALUE_INT}, DVR_SETTING_READONLY);
        settings.setIn(dvr::US("anpr_maxplatedays"), 0);

        settings.add(dvr::US("anpr_maxplatedays_entry"), tr("New maximum plate age (days)"), dvr::UString(),
                     {DVR_NUMBER, DVR_VALUE_INT}, {1, 365}, DVR_SETTING_NOSAVE);
        settings.setIn(dvr::US("anpr_maxplatedays_entry"), 365);

        settings.add(dvr::US("anpr_maxplatedays_apply"), tr("Apply"), dvr::UString(), {DVR_BUTTON, DVR_VALUE_INT},
                     DVR_SETTING_NOSAVE);
    }
    // Announced, so that the global command handling switches plate transliteration on before the
    // settings file is replayed.
    settings.setI(dvr::US("anprtransliterate"), 1);
}
