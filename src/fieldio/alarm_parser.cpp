// The registry of alarm-text parser types and the filler of their choices.
#include "fieldio/alarm_parser.h"

#include <wx/intl.h>

namespace dvr {

AlarmParser::TypeMap& AlarmParser::parserTypes()
{
    static TypeMap types;
    return types;
}

AlarmParser::TypeFiller& AlarmParser::TypeFiller::getInstance()
{
    static TypeFiller filler;
    return filler;
}

void AlarmParser::TypeFiller::fill(ChoiceList& list) const
{
    list.emplace_back(UString::fromWX(wxGetTranslation("None")), UString());
    for (auto const& [key, entry] : parserTypes())
        list.emplace_back(UString::fromWX(wxGetTranslation(entry.label.getWX())), key);
}

} // namespace dvr
