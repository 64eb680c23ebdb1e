// dvr::Event and its text kinds: what the recorder's event bus carries to the rules engine, the
// recording index and every other listener.
#pragma once

#include "codecs/serializable_image.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"
#include "tools/serializable.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <utility>

class dvrCommand;

namespace dvr {

class Event;

// The process-wide event signal: every posted event is emitted on it, on the posting thread.
using EventSignal = Signal<dvrSharedObject<Event const> const&>;
using EventSlot = Slot<dvrSharedObject<Event const> const&>;

// Something that happened at a moment: its time in seconds since 1970, an optional link (a text naming
// what the event belongs to) and its kind. Serialisable: the derived kinds register their fields.
// Shared through dvrSharedObject<Event const> handles once posted; immutable then, so any thread may
// read it.
//
// Each kind has a short kind word (getKind) and a type name under which it is serialised
// (getTypeName: "PlainTextEvent", "PlateEvent", "MediaEvent", "IOEvent"); other recorders send events
// in that form, and the link to them rebuilds the kind the type name names.
//
// FIXME: the events subsystem adds the motion kinds and the event database.
class Event : public Serializable {
public:
    explicit Event(std::int64_t time);
    ~Event() override = default;

    // The kind of event ("text", "plate", "media", "io").
    virtual UString getKind() const = 0;

    std::int64_t getTime() const { return m_time; }
    UString const& getLink() const { return m_link; }
    void setLink(UString const& link) { m_link = link; }

    // Emits the process-wide event signal with the event on the calling thread; every connected slot
    // has run when it returns. An empty handle is not emitted.
    static void postEvent(dvrSharedObject<Event const> const& event);
    // Builds one event from an "event" console line (at least 4 parameters: kind, then the kind's
    // fields) and posts it. Kinds understood here: "text" (time, text, extra text) and "plate"
    // (time, camera name, plate text, then up to eight corner coordinates). Other kinds and lines
    // whose time is not a number post nothing. FIXME: the media, motion and I/O kinds come with the
    // events subsystem.
    static void postEvent(dvrCommand const& command);

    // The signal postEvent emits on; it lives until the process ends.
    static EventSignal& getSignal();

private:
    std::int64_t m_time = 0;
    UString m_link;
};

// An event that carries text: stored in the recording index as one row of time, text, extra text and
// link. The base of plain text and plate events.
class TextEvent : public Event {
public:
    using Event::Event;

    virtual UString getText() const = 0;
    virtual UString getExtraText() const { return UString(); }
};

// A line of text from an outside source (an event serial port, an alarm-text input).
class PlainTextEvent : public TextEvent {
public:
    PlainTextEvent(std::int64_t time, UString text, UString extraText);

    UString getKind() const override { return US("text"); }
    UString getTypeName() const override { return US("PlainTextEvent"); }
    UString getText() const override { return m_text; }
    UString getExtraText() const override { return m_extraText; }
    // Registers "text" and "extratext" for serialisation; the constructor calls it.
    void registerMembers();

private:
    UString m_text;
    UString m_extraText;
};

// A licence plate read on a camera: the camera's name, the plate text and the plate's four corners
// in picture coordinates.
class PlateEvent : public TextEvent {
public:
    using Corner = std::pair<int, int>;

    PlateEvent(std::int64_t time, UString cameraName, UString plate, std::array<Corner, 4> const& corners);

    UString getKind() const override { return US("plate"); }
    UString getTypeName() const override { return US("PlateEvent"); }
    UString getText() const override { return m_plate; }

    UString const& getCameraName() const { return m_cameraName; }
    // The plate text.
    UString const& get() const { return m_plate; }
    // Corner 1 to 4; any other index throws std::out_of_range.
    Corner getCoord(int index) const;

private:
    UString m_cameraName;
    UString m_plate;
    std::array<Corner, 4> m_corners{};
};

// A text event with a small still picture of a camera: a camera's motion or an alarm on it. The
// picture is held as JPEG text (SerializableImage), reduced to at most 256 x 256 pixels.
class MediaEvent : public TextEvent {
public:
    // Time 0, no link, no picture and no text: what a serialised event is copied into.
    MediaEvent();
    // The event at the time for the camera named by link; a picture without pixels gives none.
    MediaEvent(std::int64_t time, UString const& link, dvrImage const& picture);

    UString getKind() const override { return US("media"); }
    UString getTypeName() const override { return US("MediaEvent"); }
    UString getText() const override { return m_text; }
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

    UString getKind() const override { return US("io"); }
    UString getTypeName() const override { return US("IOEvent"); }
    IOEventType getType() const { return m_type; }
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
