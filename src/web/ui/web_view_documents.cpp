// The live view page's localisations and live menu documents.
#include "web/ui/web_view_documents.h"

#include "web/ui/web_view_commands.h"
#include "xml/xml_element.h"

#include <wx/datetime.h>

namespace httpXml {

std::vector<Layout> liveLayouts()
{
    std::vector<Layout> layouts{{1, 1}};
    for (int columns = 2; columns <= 4; ++columns)
        for (int rows = 1; rows <= 4; ++rows)
            layouts.emplace_back(columns, rows);
    return layouts;
}

dvr::UString getLiveMenu(std::vector<Layout> const& layouts, bool rtsp)
{
    _xmlNode* const root = XMLElement::newNode(dvr::US("livemenu"));
    bool first = true;
    for (Layout const& layout : layouts) {
        _xmlNode* const node = XMLElement::addChild(root, dvr::US("layout"), {}, dvr::UString());
        XMLElement::addIntAttribute(node, dvr::US("columns"), layout.first);
        XMLElement::addIntAttribute(node, dvr::US("rows"), layout.second);
        if (first)
            XMLElement::addAttribute(node, dvr::US("selected"), dvr::US("true"));
        first = false;
    }
    _xmlNode* const modes = XMLElement::addChild(root, dvr::US("picturemodes"), {}, dvr::UString());
    XMLElement::addChild(modes, dvr::US("mode"), {}, dvr::US("jpeg"));
    if (rtsp)
        XMLElement::addChild(modes, dvr::US("mode"), {}, dvr::US("rtsp"));
    return XMLElement::toString(XMLElement::toDoc(root), true);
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
