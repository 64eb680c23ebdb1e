// The live view page's localisations and live menu documents.
#include "web/ui/web_view_documents.h"

#include "web/ui/web_view_commands.h"
#include "xml/xml_element.h"

#include <wx/datetime.h>

namespace httpXml {

std::vector<Layout> liveLayouts()
{
    std::vector<Layout> layouts{{1, 1}};
    for (int rows = 2; rows <= 4; ++rows)
        for (int cols = 1; cols <= 4; ++cols)
            layouts.push_back({rows, cols});
    return layouts;
}

dvr::UString liveMenuText(std::vector<Layout> const& layouts, bool rtspAvailable)
{
    return XMLElement::toString(getLiveMenu(layouts, rtspAvailable), true);
}

} // namespace httpXml

namespace dvr {

UString liveLocalizations()
{
    _xmlNode* const root = XMLElement::newNode(US("localizations"));
    XMLElement::addAttribute(root, US("done_"), translatedWebText("Done"));
    XMLElement::addAttribute(root, US("previous_"), translatedWebText("Previous"));
    XMLElement::addAttribute(root, US("next_"), translatedWebText("Next"));
    XMLElement::addAttribute(root, US("live_"), translatedWebText("Live"));
    XMLElement::addAttribute(root, US("ocat_"), translatedWebText("Open cameras to activate the timeline."));
    _xmlNode* const datetime = XMLElement::addChild(root, US("datetime"), {}, UString());
    XMLElement::addAttribute(datetime, US("time_"), translatedWebText("Time"));
    XMLElement::addAttribute(datetime, US("hour_"), translatedWebText("Hour"));
    XMLElement::addAttribute(datetime, US("minute_"), translatedWebText("Minute"));
    XMLElement::addAttribute(datetime, US("second_"), translatedWebText("Second"));
    _xmlNode* const days = XMLElement::addChild(datetime, US("days"), {}, UString());
    for (int day = 0; day < 7; ++day) {
        auto const weekDay = static_cast<wxDateTime::WeekDay>(day);
        _xmlNode* const node = XMLElement::addChild(days, UString::fromASCII("day" + std::to_string(day)), {}, UString());
        XMLElement::addAttribute(node, US("full"), UString::fromWX(wxDateTime::GetWeekDayName(weekDay, wxDateTime::Name_Full)));
        XMLElement::addAttribute(node, US("short"), UString::fromWX(wxDateTime::GetWeekDayName(weekDay, wxDateTime::Name_Abbr)));
    }
    _xmlNode* const months = XMLElement::addChild(datetime, US("months"), {}, UString());
    for (int month = 0; month < 12; ++month) {
        auto const which = static_cast<wxDateTime::Month>(month);
        _xmlNode* const node =
            XMLElement::addChild(months, UString::fromASCII("month" + std::to_string(month)), {}, UString());
        XMLElement::addAttribute(node, US("full"), UString::fromWX(wxDateTime::GetMonthName(which, wxDateTime::Name_Full)));
        XMLElement::addAttribute(node, US("short"), UString::fromWX(wxDateTime::GetMonthName(which, wxDateTime::Name_Abbr)));
    }
    return XMLElement::toString(XMLElement::toDoc(root), true);
}

} // namespace dvr
