// The message base and its JSON form.
#include "pos/pos_message.h"

#include "pos/pos_device.h"

#include <json/value.h>
#include <json/writer.h>

namespace {

// An unset time gives an empty text instead of being formatted. A set one reads like
// 2024-03-05T14:07:09, with fractions of a second dropped.
std::string jsonTime(wxDateTime const& time)
{
    return time.IsValid() ? time.Format("%Y-%m-%dT%H:%M:%S").utf8_string() : std::string();
}

} // namespace

// The fields are copied by name, so a new field must be added here and in the assignment too, or
// clone() and every other copy would lose it silently.
POSMessage::POSMessage(POSMessage const& other)
    : m_device(other.m_device), m_id(other.m_id), m_startTime(other.m_startTime), m_endTime(other.m_endTime)
{
}

POSMessage& POSMessage::operator=(POSMessage const& other)
{
    m_device = other.m_device;
    m_id = other.m_id;
    m_startTime = other.m_startTime;
    m_endTime = other.m_endTime;
    return *this;
}

void POSMessage::toJSON(Json::Value& object) const
{
    // Starts from a fresh object, so nothing the caller left in it survives into the message.
    object = Json::Value(Json::objectValue);
    object["messageType"] = typeName().getUTF8();
    object["id"] = Json::Int64(m_id);
    object["startTime"] = jsonTime(m_startTime);
    // Both tests are needed: a single-moment kind can have an end time set, and a receipt that is
    // still open has none.
    if (hasEndTime() && m_endTime.IsValid())
        object["endTime"] = jsonTime(m_endTime);
    addJSON(object);
}

dvr::UString POSMessage::toString() const
{
    Json::Value object;
    toJSON(object);
    // The compact writer: no blanks, members in key order, one line feed at the end.
    Json::StreamWriterBuilder builder;
    // With no indentation the writer breaks no lines, and line feeds inside texts are escaped, so
    // the one added at the end marks the end of the message.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return dvr::UString::fromUTF8(Json::writeString(builder, object) + "\n");
}
