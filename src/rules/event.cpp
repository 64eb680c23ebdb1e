// The event kinds and the process-wide event signal.
#include "rules/event.h"

#include "tools/command.h"

#include <charconv>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace dvr {
namespace {

std::optional<std::int64_t> parseTime(UString const& text)
{
    std::string const& bytes = text.getUTF8();
    std::int64_t value = 0;
    auto const [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size() || bytes.empty())
        return std::nullopt;
    return value;
}

int parseInt(UString const& text)
{
    std::string const& bytes = text.getUTF8();
    int value = 0;
    std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    return value;
}

} // namespace

Event::Event(std::int64_t time) : m_time(time)
{
    registerGenericMember(US("time"), m_time);
    registerGenericMember(US("link"), m_link);
}

EventSignal& Event::getSignal()
{
    // Never destroyed: threads that post late in the process's life still find it.
    static EventSignal* const signal = new EventSignal;
    return *signal;
}

void Event::postEvent(dvrSharedObject<Event const> const& event)
{
    if (event)
        getSignal().signal(event);
}

void Event::postEvent(dvrCommand const& command)
{
    if (command.params < 4)
        return;
    std::optional<std::int64_t> const time = parseTime(command.param[1]);
    if (!time)
        return;
    UString const kind = command.param[0];
    if (kind == US("text")) {
        postEvent(dvrSharedObject<Event const>(new PlainTextEvent(*time, command.param[2], command.param[3])));
        return;
    }
    if (kind == US("plate")) {
        std::array<PlateEvent::Corner, 4> corners{};
        for (std::uint32_t corner = 0; corner < 4; ++corner) {
            std::uint32_t const first = 4 + 2 * corner;
            if (first + 1 < command.params)
                corners[corner] = {parseInt(command.param[first]), parseInt(command.param[first + 1])};
        }
        postEvent(dvrSharedObject<Event const>(new PlateEvent(*time, command.param[2], command.param[3], corners)));
    }
}

PlainTextEvent::PlainTextEvent(std::int64_t time, UString text, UString extraText)
    : TextEvent(time), m_text(std::move(text)), m_extraText(std::move(extraText))
{
    registerMembers();
}

void PlainTextEvent::registerMembers()
{
    registerGenericMember(US("text"), m_text);
    registerGenericMember(US("extratext"), m_extraText);
}

PlateEvent::PlateEvent(std::int64_t time, UString cameraName, UString plate, std::array<Corner, 4> const& corners)
    : TextEvent(time), m_cameraName(std::move(cameraName)), m_plate(std::move(plate)), m_corners(corners)
{
}

PlateEvent::Corner PlateEvent::getCoord(int index) const
{
    if (index < 1 || index > 4)
        throw std::out_of_range("plate corner index");
    return m_corners[static_cast<std::size_t>(index - 1)];
}

MediaEvent::MediaEvent() : TextEvent(0)
{
    registerMembers();
}

MediaEvent::MediaEvent(std::int64_t time, UString const& link, dvrImage const& picture) : TextEvent(time)
{
    registerMembers();
    setLink(link);
    if (picture.isOk())
        m_picture = picture.halveUntilMax(256, 256).convert(PixelFormat::RGB24);
}

void MediaEvent::registerMembers()
{
    registerSerializableMember(US("image"), m_picture);
    registerGenericMember(US("text"), m_text);
}

std::ostream& operator<<(std::ostream& out, IOEventType type)
{
    switch (type) {
    case IOEventType::Input:
        return out << "input";
    case IOEventType::Output:
        return out << "output";
    case IOEventType::Undefined:
        return out << "undefined";
    }
    return out;
}

std::istream& operator>>(std::istream& in, IOEventType& type)
{
    std::string word;
    if (in >> word)
        type = word == "input" ? IOEventType::Input : word == "output" ? IOEventType::Output : IOEventType::Undefined;
    return in;
}

template <> UString getTypeName<IOEventType>()
{
    return US("IOEventType");
}

IOEvent::IOEvent() : Event(0)
{
    registerMembers();
}

IOEvent::IOEvent(std::int64_t time, UString const& link, IOEventType type, int port)
    : Event(time), m_type(type), m_port(port)
{
    registerMembers();
    setLink(link);
}

void IOEvent::registerMembers()
{
    registerGenericMember(US("iotype"), m_type);
    registerGenericMember(US("port"), m_port);
    registerGenericMember(US("text"), m_text);
}

} // namespace dvr
