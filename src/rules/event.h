// dvr::Event and its text kinds: what the recorder's event bus carries to the rules engine, the
// recording index and every other listener.
#pragma once

#include "codecs/serializable_image.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"
#include "text/uuid.h"
#include "tools/serializable.h"
#include "tools/vector.h"

#include <boost/optional.hpp>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <utility>

class dvrCommand;

namespace dvr {

class Event;

// The process-wide event signal: every posted event is emitted on it, on the posting thread.
using EventSignal = Signal<dvrSharedObject<Event const> const&>;
using EventSlot = Slot<dvrSharedObject<Event const> const&>;

// Something that happened at a moment: its time in seconds since 1970, a random identity, the serial
// number of the recorder where it happened, a link (a text naming what the event belongs to), a
// display colour (red, green, blue, each 0 to 1) and its kind. Serialisable: the base registers
// "uuid" (left out while the global setting "legacynotifications" is on, for older peers),
// "color_red", "color_green", "color_blue", "link", "time" and "sourceSerial"; the kinds add their
// fields. Shared through dvrSharedObject<Event const> handles once posted; immutable then, so any
// thread may read it.
//
// Each kind has a short kind word (getType) and a type name under which it is serialised
// (getTypeName: "PlainTextEvent", "PlateEvent", "MediaEvent", "IOEvent"); other recorders send events
// in that form, and the link to them rebuilds the kind the type name names.
class Event : public Serializable {
public:
    using Color = std::array<float, 3>;

    // Time 0: what a serialised event is copied into.
    Event();
    explicit Event(std::int64_t time);
    // Time, link and colour of other; a new identity and this recorder's serial number.
    Event(Event const& other);
    Event& operator=(Event const&) = delete;
    ~Event() override = default;

    // The kind of event ("text", "plate", "media", "io").
    virtual UString getType() const = 0;

    std::int64_t getTime() const { return m_time; }
    void setTime(std::int64_t time) { m_time = time; }
    UUID const& getId() const { return m_id; }
    UString const& getLink() const { return m_link; }
    void setLink(UString const& link) { m_link = link; }
    std::int32_t getSourceSerial() const { return m_sourceSerial; }
    void setSourceSerial(std::int32_t serial) { m_sourceSerial = serial; }
    // Whether the event happened on this recorder (its source serial is this recorder's).
    bool isLocal() const;
    Color const& getColor() const { return m_color; }
    void setColor(float red, float green, float blue) { m_color = {red, green, blue}; }

    // Emits the process-wide event signal with the event on the calling thread; every connected slot
    // has run when it returns. An event whose identity is among the last 100 posted is dropped, as is
    // an empty handle. A slot may post further events.
    static void postEvent(dvrSharedObject<Event const> const& event);
    // Builds one event from an "event" console line and posts it. Parameters: kind ("media", "io",
    // "text" or "plate"), name (camera or device; the link when not empty), second word ("motion";
    // "in" or "out"), colour RRGGBB, text, port. A line that describes no event (an unknown kind,
    // camera or device, a media line without "motion") posts nothing.
    static void postEvent(dvrCommand const& command);

    // A new event of the kind the serialisation type name names, every field at its default, for
    // copyValues to fill; null for another name.
    static std::unique_ptr<Event> makeOfType(UString const& typeName);
    // The event that a serialised text (the XML serialiser's form, as peers send it) describes: an
    // event of the kind its type name names with the text's members copied in; members the text
    // lacks keep their defaults. Null when the text does not parse (typeName stays none) or names
    // another kind (typeName receives the name). Never throws.
    static std::unique_ptr<Event> parse(char const* data, unsigned length, boost::optional<UString>* typeName);

    // Connects slot to the event signal: it receives every event posted from then on.
    static void observeEvents(EventSlot& slot);
    // The signal postEvent emits on; it lives until the process ends.
    static EventSignal& getSignal();

private:
    void registerMembers();

    std::int64_t m_time = 0;
    UUID m_id;
    std::int32_t m_sourceSerial = 0;
    UString m_link;
    Color m_color{};
};

// An event that carries text: stored in the recording index as one TextEvent row of time, text and
// link. The base of plain text, plate and media events.
class TextEvent : public Event {
public:
    using Event::Event;

    UString getType() const override { return US("text"); }
    // The statement that stores the event as a TextEvent row; texts are quoted, so no text can
    // change the statement.
    virtual UString generateQuery() const;
    // The event's text.
    virtual UString get() const = 0;
};

// A line of text from a console command, an event serial port, an alarm-text input, the network state
// checker or a system error.
class PlainTextEvent : public TextEvent {
public:
    // Time 0 and empty texts: what a serialised event is copied into.
    PlainTextEvent();
    PlainTextEvent(std::int64_t time, UString text, UString extraText,
                   boost::optional<UString> const& link = boost::none);
    PlainTextEvent(PlainTextEvent const& other);

    UString getTypeName() const override { return US("PlainTextEvent"); }
    UString get() const override { return m_text; }
    UString getExtraText() const { return m_extraText; }

private:
    // Registers "text" and "extratext" for serialisation; the constructors call it.
    void registerMembers();

    UString m_text;
    UString m_extraText;
};

// A licence plate read on a camera: the plate text, the confidence in percent, the camera's name
// (also the link) and the plate's four corners in picture coordinates. Serialised as "plate",
// "confidence", "camName" and "x1" ... "y4".
class PlateEvent : public TextEvent {
public:
    // Time 0, no plate, confidence 0, no camera and every corner (-1, -1).
    PlateEvent();
    PlateEvent(std::int64_t time, UString plate, int confidence, UString cameraName, math::Point const& corner1,
               math::Point const& corner2, math::Point const& corner3, math::Point const& corner4);
    PlateEvent(PlateEvent const& other);

    UString getType() const override { return US("plate"); }
    UString getTypeName() const override { return US("PlateEvent"); }
    // The plate text.
    UString get() const override { return m_plate; }
    // The PlateEvent row of the event database (no camera name gives NULL); the table refuses an
    // empty plate and a confidence outside 0 to 100.
    UString generateQuery() const override;

    int getConfidence() const { return m_confidence; }
    UString const& getCameraName() const { return m_cameraName; }
    // Corner 1 to 4; any other index throws std::out_of_range.
    math::Point getCoord(unsigned index) const;

private:
    void registerMembers();

    UString m_plate;
    int m_confidence = 0;
    UString m_cameraName;
    std::array<math::Point, 4> m_corners{};
};

// A text event with a small still picture of a camera: a camera's motion or an alarm on it. The
// picture is held as JPEG text (SerializableImage), reduced to at most 256 x 256 pixels.
class MediaEvent : public TextEvent {
public:
    // Time 0, no link, no picture and no text: what a serialised event is copied into.
    MediaEvent();
    // The event at the time for the camera named by link; a picture without pixels gives none.
    MediaEvent(std::int64_t time, UString const& link, dvrImage const& picture);
    MediaEvent(MediaEvent const& other);

    UString getType() const override { return US("media"); }
    UString getTypeName() const override { return US("MediaEvent"); }
    UString get() const override { return m_text; }
    void setText(UString const& text) { m_text = text; }
    // The picture; empty when there is none or its text does not decode.
    dvrImage getImage() const { return m_picture.getImage(); }

private:
    void registerMembers();

    SerializableImage m_picture;
    UString m_text;
};

// Whether an I/O event concerns an input or an output; written "input", "output" and "undefined".
enum class IOEventType : int { Input = 0, Output = 1, Undefined = 2 };

// Writes the word of the type; nothing for a value outside the three.
std::ostream& operator<<(std::ostream& out, IOEventType type);
// Reads one word: "input" and "output" give their types, any other word Undefined; no word fails.
std::istream& operator>>(std::istream& in, IOEventType& type);

// A digital input or output of a device changed: its direction, its number on the device (from 0;
// -1 when unknown) and a text. Not a text event: it has no row in the recording index.
class IOEvent : public Event {
public:
    // Time 0, Undefined, port -1, no link and no text: what a serialised event is copied into.
    IOEvent();
    // The event at the time for the device or source named by link.
    IOEvent(std::int64_t time, UString const& link, IOEventType type, int port);
    IOEvent(IOEvent const& other);

    UString getType() const override { return US("io"); }
    UString getTypeName() const override { return US("IOEvent"); }
    IOEventType getIOType() const { return m_type; }
    int getPort() const { return m_port; }
    UString const& getText() const { return m_text; }
    void setText(UString const& text) { m_text = text; }

private:
    void registerMembers();

    IOEventType m_type = IOEventType::Undefined;
    int m_port = -1;
    UString m_text;
};

} // namespace dvr

namespace dvr {
// "IOEventType"
template <> UString getTypeName<IOEventType>();
} // namespace dvr
