// The log action and its JSON members.
#include "pos/pos_log_action.h"

#include <json/value.h>

// Turns the two enums into fixed words and writes them, with the person, into the JSON object that
// POSMessage::toJSON has already begun. A value without a word, such as UnknownMode, still gets
// its member, as an empty string.
dvr::UString POSLogAction::toString(Type type)
{
    switch (type) {
    case LogIn:
        return dvr::US("LogIn");
    case LogOut:
        return dvr::US("LogOut");
    default:
        return {};
    }
}

dvr::UString POSLogAction::toString(Mode mode)
{
    switch (mode) {
    case Cashier:
        return dvr::US("Cashier");
    case Manager:
        return dvr::US("Manager");
    default:
        return {};
    }
}

void POSLogAction::addJSON(Json::Value& object) const
{
    object["person"] = m_person.getUTF8();
    object["type"] = toString(m_type).getUTF8();
    object["mode"] = toString(m_mode).getUTF8();
}
