// The lines of the settings file that the start-up replay could not apply because the device type,
// camera type or object kind they need is not registered, kept so that every save writes them back.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <mutex>
#include <vector>

class dvrCommand;
class dvrCore;

namespace dvr {

// A device of a type no driver registers (a driver of a later version, a plug-in that failed to
// load), a camera its device's type cannot make, or an object of a kind nothing registers cannot be
// made by the replay; without this store the first save would write the settings file, and its
// daily backup, without them. Instead the replay hands each line here first: the line that adds
// such a thing starts a group, and every later line that names it (its "set" lines, the "addcamera"
// lines of a kept device, "addparent" lines of a kept object or to a kept parent) joins that group
// rather than being run. The settings writer puts each group's lines back, unchanged and in their
// order, in the section where the live thing would have been written, so a later start that knows
// the type replays them in a valid order; each ends with a line feed, as every line the writer
// writes. Only the replay of the settings file fills the store; console lines of users and peers
// never do. Deleting or replacing a kept thing by name (deldevice, delcamera, del, deldevices, or
// adding a live one of the same name) drops its group, under the rights those verbs ask for (a kept
// device of unknown kind counts as a device that is no camera).
//
// Names are matched byte for byte against the id text of the adding line, as the live lookups match
// names. Owned by the core, one store per core. Any thread: one mutex guards the groups; it is never
// held while the core is asked anything, while logging or while raising a system error.
class KeptSettingsLines {
public:
    // What a group stands for: the thing its first line would have made.
    enum class Kind { Device, Camera, Object };

    // The part of the settings file a kept line is written in.
    enum class Section {
        Devices,     // after the devices of the device section
        Cameras,     // after the cameras of the camera section
        Objects,     // after the objects of its kind, under the kind's title
        ParentLinks, // after the parent links under the title of its child's type
    };

    struct Line {
        UString text; // as read, without its line ending
        Section section = Section::Devices;
        UString title; // ParentLinks: the type of the child object
        UString child; // ParentLinks: the child's name
    };

    struct Group {
        Kind kind = Kind::Device;
        UString name;            // the id text of the adding line
        UString type;            // the device type key (a camera's: its device's), or the object kind
        UString device;          // Camera: the device name of its "addcamera" line
        std::vector<Line> lines; // in file order, the adding line first
        bool reported = false;   // its warning was logged (and its system error raised)
    };

    // Offers one line of the settings file, in file order, before the replay runs it; text is the
    // line as read and command the line parsed. True when the line was kept, and then it must not be
    // run: an "adddevice" of a type the core's device container does not know; an "addcamera" on a
    // kept device, or on a live device whose type makes no cameras; an "add" of a kind no creator is
    // registered for; a "set" whose target is not live but kept (kind "device": a kept device;
    // "camera": a kept device or camera; the kinds of listed objects: a kept object; "global",
    // "user" and "group" never); an "addparent" of a kept child, or of a live listed child whose
    // parent is not live but kept. Everything else, also an empty text, answers false.
    bool keep(UString const& text, dvrCommand const& command, dvrCore const& core);

    // Once per group not reported yet, in file order: logs a warning naming the thing and its type
    // (never a line's value) and, for a kept device, a kept object and a camera on a live device,
    // raises the system error "conf-unknown-type-" + name (a kept device's error also stands for its
    // cameras). Then resolves the errors of that id form left from earlier starts whose thing is no
    // longer kept. Called once the replay is done.
    void report();

    // A copy of the groups in file order.
    std::vector<Group> groups() const;

    // Keeps an "addrulenode" line that the rule set refused at the replay (its rule does not exist,
    // its text is not one the set takes), so that the rules section writes it back after the rules.
    void keepRuleLine(UString const& text);
    // The kept rule lines in file order.
    std::vector<UString> ruleLines() const;
    // Whether a group of the kind has this name.
    bool has(Kind kind, UString const& name) const;

    // Drops the device groups of this name with the camera groups on a device of this name (kept
    // or live). The forget calls resolve the system errors of what they drop and answer whether
    // anything went. An empty name drops nothing.
    bool forgetDevice(UString const& name);
    // Drops every device group with the camera groups on those devices.
    bool forgetDevices();
    bool forgetCamera(UString const& name);
    bool forgetObject(UString const& name);

private:
    // The answers of the core that decide a line, asked before the lock is taken.
    struct LiveFacts;

    bool keepLocked(UString const& text, dvrCommand const& command, LiveFacts const& facts);
    Group* find(Kind kind, UString const& name);
    // Drops the groups the test picks and resolves the system errors they raised; whether any went.
    template <typename Test> bool forgetIf(Test const& test);
    // Whether the group raises a system error of its own; m_lock held.
    bool raisesError(Group const& group) const;

    mutable std::mutex m_lock;
    std::vector<Group> m_groups;     // guarded by m_lock
    std::vector<UString> m_ruleLines; // guarded by m_lock
};

} // namespace dvr
