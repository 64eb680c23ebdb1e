// The event kinds and the process-wide event signal.
#include "rules/event.h"

#include "database/db_sql.h"
#include "objects/local_host.h"
#include "rules/event_services.h"
#include "tools/command.h"
#include "tools/time.h"
#include "tools/xml_serializer.h"

#include <boost/uuid/uuid_io.hpp>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <istream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

namespace dvr {
namespace {

// The identities of the last posted events: the set for the lookup, the queue for their order.
struct RecentIds {
    std::recursive_mutex lock;
    std::set<UUID> ids;       // guarded by lock
    std::deque<UUID> order;   // guarded by lock; oldest first
};

RecentIds& recentIds()
{
    // Never destroyed, as the signal: threads that post late in the process's life still find it.
    static RecentIds* const recent = new RecentIds;
    return *recent;
}

// How many ids are remembered. An event posted again after 100 newer ones is no longer recognised
// and is signalled a second time.
constexpr std::size_t recentIdCount = 100;

// The largest side of a media event's picture.
constexpr unsigned pictureSide = 256;

// The recording index's listener: every text event that happened on this recorder becomes a
// TextEvent row. Forwarded events keep the row of the recorder they came from.
class RecordingIndexSlot final : public EventSlot {
public:
    void receiveSignal(dvrSharedObject<Event const> const& event) override
    {
        // Plate and media events are text events too and pass this test; an IOEvent derives from
        // Event directly and gets no row. Only a PlainTextEvent has extra text, so the others
        // store an empty one.
        auto const* const text = dynamic_cast<TextEvent const*>(&*event);
        if (text == nullptr || !text->isLocal())
            return;
        auto const* const plain = dynamic_cast<PlainTextEvent const*>(text);
        eventServices().storeTextEvent(text->getTime(), text->get(), plain != nullptr ? plain->getExtraText() : UString(),
                                       text->getLink());
    }
};

// One hexadecimal digit; any other character counts as 0.
unsigned hexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return static_cast<unsigned>(digit - '0');
    if (digit >= 'a' && digit <= 'f')
        return static_cast<unsigned>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F')
        return static_cast<unsigned>(digit - 'A' + 10);
    return 0;
}

// Reads two hexadecimal digits as a share of 255: "80" gives 128 / 255, about 0.502. The caller
// makes sure that both digits lie inside the text.
float colorComponent(std::string const& rgb, std::size_t offset)
{
    return static_cast<float>(hexDigit(rgb[offset]) * 16 + hexDigit(rgb[offset + 1])) / 255.0f;
}

// The decimal number at the start of the text as strtol reads it: leading white space and a sign,
// then digits; 0 when there are none or it does not fit.
int leadingNumber(UString const& text)
{
    std::string const bytes = text.getUTF8();
    // strtol sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise turn a good number into 0. The comparison with the int limits catches values that
    // fit a long but not an int. "12abc" gives 12.
    errno = 0;
    long const value = std::strtol(bytes.c_str(), nullptr, 10);
    if (errno != 0 || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(value);
}

} // namespace

Event::Event() : Event(0) {}

Event::Event(std::int64_t time) : m_time(time), m_sourceSerial(LocalHost::getNumber())
{
    registerMembers();
}

// The copy takes time, link and colour, but not the id, and its source is this recorder even when
// the original came from another one. The base is default-constructed and the members are
// registered anew, so that the registrations belong to the copy's own fields.
Event::Event(Event const& other)
    : Serializable(), m_time(other.m_time), m_sourceSerial(LocalHost::getNumber()), m_link(other.m_link),
      m_color(other.m_color)
{
    registerMembers();
}

// Each class of the hierarchy registers its own fields from its own constructors. A derived event
// therefore holds the names below first and then those of its subclasses.
void Event::registerMembers()
{
    // With legacy notifications the id is left out of the serialized members; the event still has
    // one, which postEvent uses.
    if (!eventServices().legacyNotifications())
        registerGenericMember(US("uuid"), m_id);
    registerGenericMember(US("color_red"), m_color[0]);
    registerGenericMember(US("color_green"), m_color[1]);
    registerGenericMember(US("color_blue"), m_color[2]);
    registerGenericMember(US("link"), m_link);
    registerGenericMember(US("time"), m_time);
    registerGenericMember(US("sourceSerial"), m_sourceSerial);
}

bool Event::isLocal() const
{
    return m_sourceSerial == LocalHost::getNumber();
}

EventSignal& Event::getSignal()
{
    // Never destroyed: threads that post late in the process's life still find it. The recording
    // index listens from the start.
    static EventSignal* const signal = [] {
        // Runs once, on the first call, even when several threads arrive together. The index slot
        // is thus connected before the signal is handed to anyone else.
        auto* const made = new EventSignal;
        made->connect(*new RecordingIndexSlot);
        return made;
    }();
    return *signal;
}

void Event::observeEvents(EventSlot& slot)
{
    getSignal().connect(slot);
}

// Signals an event to the connected slots unless its id is among the recently posted ones. A null
// handle is ignored.
void Event::postEvent(dvrSharedObject<Event const> const& event)
{
    if (!event)
        return;
    {
        RecentIds& recent = recentIds();
        std::lock_guard const lock(recent.lock);
        // insert reports false when the id is already there: the event was posted before and must
        // not reach the listeners twice.
        if (!recent.ids.insert(event->getId()).second)
            return;
        recent.order.push_back(event->getId());
        // The oldest id leaves the set and the queue together; if only one were trimmed, the
        // lookup and the order would no longer describe the same ids.
        while (recent.order.size() > recentIdCount) {
            recent.ids.erase(recent.order.front());
            recent.order.pop_front();
        }
    }
    // Called after the lock is released, so slow listeners don't hold up other threads that post,
    // and a listener may post events itself.
    getSignal().signal(event);
}

// Builds an event from a command's parameters: 0 the kind, 1 the camera or device name, 2 a word
// that refines the kind, 3 the colour, 4 the text, 5 the port of an "io" event. An unknown kind,
// camera or device posts nothing.
void Event::postEvent(dvrCommand const& command)
{
    UString const kind = command.param[0];
    UString const name = command.param[1];
    UString const word = command.param[2];
    std::string const color = command.param[3].getUTF8();
    UString const text = command.param[4];
    std::int64_t const now = dvrTime::now().secs();

    std::unique_ptr<Event> event;
    if (kind == US("media")) {
        std::optional<EventCamera> const camera = eventServices().camera(name);
        if (!camera || word != US("motion"))
            return;
        auto media = std::make_unique<MediaEvent>(now, camera->name, camera->picture);
        media->setText(text);
        event = std::move(media);
    } else if (kind == US("io")) {
        if (!eventServices().hasDevice(name))
            return;
        IOEventType const type = word == US("in")    ? IOEventType::Input
                                 : word == US("out") ? IOEventType::Output
                                                     : IOEventType::Undefined;
        // A port text without a leading number gives port 0.
        auto io = std::make_unique<IOEvent>(now, name, type, leadingNumber(command.param[5]));
        io->setText(text);
        event = std::move(io);
    } else if (kind == US("text")) {
        event = std::make_unique<PlainTextEvent>(now, text, UString());
    } else if (kind == US("plate")) {
        // The command's text is the plate. It carries no confidence or position, so the event gets
        // 100 and a fixed box 100 wide and 10 high, with its corners listed in order around it.
        event = std::make_unique<PlateEvent>(now, text, 100, name, math::Point{0, 0}, math::Point{100, 0},
                                             math::Point{100, 10}, math::Point{0, 10});
    } else {
        return;
    }
    // Replaces the link a constructor has set, so a media event ends up with the name as given in
    // the command rather than camera->name.
    if (!name.empty())
        event->setLink(name);
    // Exactly six digits without "#": "ff8000" gives 1.0, about 0.502 and 0.0. A text of another
    // length keeps the default colour.
    if (color.size() == 6)
        event->setColor(colorComponent(color, 0), colorComponent(color, 2), colorComponent(color, 4));
    postEvent(dvrSharedObject<Event const>(event.release()));
}

// Returns an empty event of the named type for parse to fill, or null for a name that isn't one of
// the four concrete kinds.
std::unique_ptr<Event> Event::makeOfType(UString const& typeName)
{
    if (typeName == US("PlainTextEvent"))
        return std::make_unique<PlainTextEvent>();
    if (typeName == US("PlateEvent"))
        return std::make_unique<PlateEvent>();
    if (typeName == US("MediaEvent"))
        return std::make_unique<MediaEvent>();
    if (typeName == US("IOEvent"))
        return std::make_unique<IOEvent>();
    return nullptr;
}

// Returns null both for text that doesn't parse and for an unknown type. typeName tells them
// apart: it is set as soon as the text has parsed, even if no event can be made, and is left alone
// otherwise.
std::unique_ptr<Event> Event::parse(char const* data, unsigned length, boost::optional<UString>* typeName)
{
    XMLSerializer parser;
    if (data == nullptr || !parser.parse(data, length) || parser.getModel() == nullptr)
        return nullptr;
    UString const name = parser.getModel()->getTypeName();
    if (typeName != nullptr)
        *typeName = name;
    std::unique_ptr<Event> event = makeOfType(name);
    if (event)
        event->copyValues(*parser.getModel());
    return event;
}

UString TextEvent::generateQuery() const
{
    // The quotes of each text are doubled here; the formatter writes a '%q' value as it stands.
    return UString::format(US("INSERT INTO TextEvent(time, type, data, extradata) VALUES (%lld, 0, '%q', '%q')"),
                           static_cast<long long>(getTime()), dvrDB_sql::sanitize(get()),
                           dvrDB_sql::sanitize(getLink()));
}

PlainTextEvent::PlainTextEvent() : TextEvent(0)
{
    registerMembers();
}

PlainTextEvent::PlainTextEvent(std::int64_t time, UString text, UString extraText,
                               boost::optional<UString> const& link)
    : TextEvent(time), m_text(std::move(text)), m_extraText(std::move(extraText))
{
    registerMembers();
    // No link leaves the event's link as it is, while an empty text given as link is still set.
    if (link)
        setLink(*link);
}

PlainTextEvent::PlainTextEvent(PlainTextEvent const& other)
    : TextEvent(other), m_text(other.get()), m_extraText(other.m_extraText)
{
    registerMembers();
}

void PlainTextEvent::registerMembers()
{
    registerGenericMember(US("text"), m_text);
    registerGenericMember(US("extratext"), m_extraText);
}

PlateEvent::PlateEvent() : TextEvent(0)
{
    // (-1, -1) can't be mistaken for a corner at the picture's origin, which is a valid position.
    m_corners.fill(math::Point{-1, -1});
    registerMembers();
}

PlateEvent::PlateEvent(std::int64_t time, UString plate, int confidence, UString cameraName,
                       math::Point const& corner1, math::Point const& corner2, math::Point const& corner3,
                       math::Point const& corner4)
    : TextEvent(time), m_plate(std::move(plate)), m_confidence(confidence), m_cameraName(std::move(cameraName)),
      m_corners{corner1, corner2, corner3, corner4}
{
    registerMembers();
    // Uses the member, since the parameter was moved from above and no longer holds the name.
    setLink(m_cameraName);
}

PlateEvent::PlateEvent(PlateEvent const& other)
    : TextEvent(other), m_plate(other.m_plate), m_confidence(other.m_confidence), m_cameraName(other.m_cameraName),
      m_corners(other.m_corners)
{
    registerMembers();
}

void PlateEvent::registerMembers()
{
    registerGenericMember(US("plate"), m_plate);
    registerGenericMember(US("confidence"), m_confidence);
    registerGenericMember(US("camName"), m_cameraName);
    // The numbers match getCoord, so "x1" and "y1" belong to getCoord(1), kept in m_corners[0].
    // Renaming them changes the serialized form.
    char const* const names[4][2] = {{"x1", "y1"}, {"x2", "y2"}, {"x3", "y3"}, {"x4", "y4"}};
    for (std::size_t corner = 0; corner < 4; ++corner) {
        registerGenericMember(UString::fromUTF8(names[corner][0]), m_corners[corner].x);
        registerGenericMember(UString::fromUTF8(names[corner][1]), m_corners[corner].y);
    }
}

UString PlateEvent::generateQuery() const
{
    // The quotes are part of this value because NULL must stand without them; the format below
    // therefore has a bare %s for the camera, unlike the quoted one for the plate.
    UString const camera =
        m_cameraName.empty() ? US("NULL") : US("'") + dvrDB_sql::sanitize(m_cameraName) + US("'");
    math::Point const& c1 = m_corners[0];
    math::Point const& c2 = m_corners[1];
    math::Point const& c3 = m_corners[2];
    math::Point const& c4 = m_corners[3];
    return UString::format(US("INSERT INTO PlateEvent (time, type, plate, confidence, coord1X, coord1Y, coord2X, "
                              "coord2Y, coord3X, coord3Y, coord4X, coord4Y, camera) VALUES (%lld, 0, '%s', %d, %d, "
                              "%d, %d, %d, %d, %d, %d, %d, %s)"),
                           static_cast<long long>(getTime()), dvrDB_sql::sanitize(m_plate), m_confidence, c1.x, c1.y,
                           c2.x, c2.y, c3.x, c3.y, c4.x, c4.y, camera);
}

// Corners count from 1 to 4; 0 or 5 throws std::out_of_range.
math::Point PlateEvent::getCoord(unsigned index) const
{
    if (index < 1 || index > 4)
        throw std::out_of_range("getCoord");
    return m_corners[index - 1];
}

MediaEvent::MediaEvent() : TextEvent(0)
{
    registerMembers();
}

MediaEvent::MediaEvent(MediaEvent const& other) : TextEvent(other), m_text(other.m_text)
{
    registerMembers();
    m_picture = other.m_picture.getImage();
}

// Keeps a reduced RGB24 copy of the picture, at most pictureSide on each side. If the picture
// isn't usable, the event still has its time and link, but no picture.
MediaEvent::MediaEvent(std::int64_t time, UString const& link, dvrImage const& picture) : TextEvent(time)
{
    registerMembers();
    setLink(link);
    if (!picture.isOk())
        return;
    // Halving 1024 x 768 gives 512 x 384 and then 256 x 192, which fits the box and needs no
    // further scaling.
    dvrImage reduced = picture.halveUntilMax(pictureSide, pictureSide).convert(PixelFormat::RGB24);
    // Halving stops at a side that is no multiple of 4; such a picture is scaled into the box.
    if (reduced.isOk() && (reduced.getWidth() > pictureSide || reduced.getHeight() > pictureSide))
        reduced = reduced.transform(pictureSide, pictureSide, true, PixelFormat::RGB24, false, false, false);
    m_picture = reduced;
}

void MediaEvent::registerMembers()
{
    registerSerializableMember(US("image"), m_picture);
    registerGenericMember(US("text"), m_text);
}

// These words are the ones operator>> recognises, so a value written here reads back the same;
// change both together. The return after the switch serves values outside the enumeration.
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

// Takes one word delimited by white space. A word other than "input" or "output" becomes Undefined
// without failing the stream; if no word can be read, type keeps its value and the stream reports
// the failure.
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

IOEvent::IOEvent(IOEvent const& other) : Event(other), m_type(other.m_type), m_port(other.m_port), m_text(other.m_text)
{
    registerMembers();
}

// The text isn't a parameter and stays at its default until setText is called.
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
