// The settings-file lines kept for things whose type is not registered: which lines belong to them,
// their warnings and system errors, and dropping them when the thing is deleted or replaced.
#include "core/kept_settings_lines.h"

#include "core/core.h"
#include "core/system_errors.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "devices/peripheral_factory.h"
#include "objects/object.h"
#include "tools/command.h"

#include <wx/log.h>

#include <algorithm>
#include <set>

namespace dvr {

namespace {

// The "set" kinds whose targets are never kept things.
bool isOwnerKindOfOthers(UString const& kind)
{
    // Lines of these kinds are left undecided in keep(), so the replay runs them as usual even
    // when a kept thing has the same name.
    return kind == US("global") || kind == US("user") || kind == US("group");
}

} // namespace

// Filled by keep() without the lock and then read by keepLocked() under it. The defaults describe
// a thing that is neither known nor live, so a lookup that finds nothing needs no extra code.
struct KeptSettingsLines::LiveFacts {
    bool decidable = false;  // the core has what it takes to judge the line
    bool typeKnown = false;  // adddevice: the type; addcamera: the live device's type makes cameras
    bool targetLive = false; // addcamera: the device; set: the target; addparent: the child
    bool parentLive = false; // addparent: the parent is a live camera or listed object
    UString liveType;        // addcamera: the live device's type; addparent: the live child's type
};

// Works in two phases: it first asks the core everything the verb needs and stores the answers in
// LiveFacts, then takes m_lock and lets keepLocked() decide from those answers and the groups. A
// verb not listed here, or a line with too few parameters, stays undecided and goes back to the
// replay.
bool KeptSettingsLines::keep(UString const& text, dvrCommand const& command, dvrCore const& core)
{
    if (text.empty())
        return false;
    std::string const& verb = command.command.getUTF8();
    // "set" and "addparent" lines only ever join a thing kept before them: with nothing kept, which
    // is every start of a file this build understands, they need no lookups of their targets.
    if (verb == "set" || verb == "addparent") {
        // This lock ends with the block. The mutex is not recursive, so holding it on to the
        // second lock below would deadlock.
        std::lock_guard lock(m_lock);
        if (m_groups.empty())
            return false;
    }
    LiveFacts facts;
    if (verb == "adddevice" && command.params >= 2) {
        // Without a device container no type can be looked up, and a missing answer must not pass
        // for an unknown type.
        facts.decidable = core.getDeviceContainer() != nullptr;
        if (facts.decidable) {
            PeripheralFactory<dvrDevice> const* const record = core.getDeviceContainer()->findType(command.param[0]);
            // A record that has no creator counts as unknown too, because it cannot make the
            // device.
            facts.typeKnown = record != nullptr && record->creator != nullptr;
        }
    } else if (verb == "addcamera" && command.params >= 3) {
        facts.decidable = core.getDeviceContainer() != nullptr && core.getCameraContainer() != nullptr;
        if (facts.decidable) {
            // When the device is not live, targetLive stays false, which sends keepLocked() to
            // look for a kept device instead.
            if (dvrSharedObject<dvrDevice> const device = core.devices().getDevice(command.param[0])) {
                facts.targetLive = true;
                facts.liveType = device->getType();
                PeripheralFactory<dvrDevice> const* const record = core.getDeviceContainer()->findType(facts.liveType);
                // A type can be registered and still make no cameras, so the test here is for
                // cameraCreator and not for the record alone.
                facts.typeKnown = record != nullptr && record->cameraCreator != nullptr;
            }
        }
    } else if (verb == "add" && command.params >= 2) {
        facts.decidable = true;
        facts.typeKnown = dvrObject::isTypeRegistered(command.param[0]);
    } else if (verb == "set" && command.params >= 2) {
        UString const& kind = command.param[0];
        facts.decidable = !isOwnerKindOfOthers(kind);
        if (kind == US("device"))
            facts.targetLive = static_cast<bool>(core.devices().getDevice(command.param[1]));
        else if (kind == US("camera"))
            facts.targetLive = static_cast<bool>(core.devices().getCamera(command.param[1]));
        else
            facts.targetLive = static_cast<bool>(core.getObject(command.param[1]));
    } else if (verb == "addparent" && command.params >= 2) {
        facts.decidable = true;
        if (dvrSharedObject<dvrObject> const child = core.getObject(command.param[0])) {
            facts.targetLive = true;
            facts.liveType = child->getType();
        }
        // Either kind of live parent is enough: the link can then be run normally.
        facts.parentLive = core.devices().getCamera(command.param[1]) || core.getObject(command.param[1]);
    }
    if (!facts.decidable)
        return false;
    std::lock_guard lock(m_lock);
    return keepLocked(text, command, facts);
}

// Expects m_lock to be held and a decidable line. For example, "adddevice foo door" with foo
// unregistered starts a device group named door of type foo; a later "set device door ..." finds
// no live door and is appended to that group, and "addcamera door ..." starts a camera group whose
// device is door. True means the line is now stored and must not be run.
bool KeptSettingsLines::keepLocked(UString const& text, dvrCommand const& command, LiveFacts const& facts)
{
    std::string const& verb = command.command.getUTF8();
    UString const& first = command.param[0];
    // Both parameters exist here, since keep() marks a line decidable only after checking for at
    // least two.
    UString const& second = command.param[1];

    if (verb == "adddevice") {
        if (facts.typeKnown)
            return false;
        // Existing groups are not checked for the same name. A repeated adding line makes a second
        // group, and later lines join the first one.
        m_groups.push_back(Group{Kind::Device, second, first, UString(), {Line{text, Section::Devices, {}, {}}}});
        return true;
    }
    if (verb == "addcamera") {
        UString type = facts.liveType;
        // A live device settles the matter by its own type, and a kept device of the same name is
        // not consulted. Only when none is live does the kept device supply the type; with
        // neither, the line is left to the replay.
        if (facts.targetLive) {
            if (facts.typeKnown)
                return false;
        } else if (Group const* const device = find(Kind::Device, first)) {
            type = device->type;
        } else {
            return false;
        }
        // The device name is stored with the camera because raisesError() and forgetDevice() use
        // it to tie the camera to its device.
        m_groups.push_back(Group{Kind::Camera, command.param[2], type, first, {Line{text, Section::Cameras, {}, {}}}});
        return true;
    }
    if (verb == "add") {
        if (facts.typeKnown)
            return false;
        m_groups.push_back(Group{Kind::Object, second, first, UString(), {Line{text, Section::Objects, {}, {}}}});
        return true;
    }
    if (verb == "set") {
        // A live target takes its own settings, even if a kept thing shares its name.
        if (facts.targetLive)
            return false;
        if (first == US("device") || first == US("camera")) {
            // Both kinds look among the kept devices first, so a "set camera" line that names a
            // kept device is written in the device section. Only the kind "camera" goes on to the
            // kept cameras.
            if (Group* const device = find(Kind::Device, second)) {
                device->lines.push_back(Line{text, Section::Devices, {}, {}});
                return true;
            }
            Group* const camera = first == US("camera") ? find(Kind::Camera, second) : nullptr;
            if (camera == nullptr)
                return false;
            camera->lines.push_back(Line{text, Section::Cameras, {}, {}});
            return true;
        }
        // The other kinds are matched by name alone; the kind in the line is not compared with the
        // type of the group.
        Group* const object = find(Kind::Object, second);
        if (object == nullptr)
            return false;
        object->lines.push_back(Line{text, Section::Objects, {}, {}});
        return true;
    }
    if (verb == "addparent") {
        // A kept child takes the link whether or not its parent is live, since the link cannot be
        // made without the child.
        if (Group* const child = find(Kind::Object, first)) {
            child->lines.push_back(Line{text, Section::ParentLinks, child->type, first});
            return true;
        }
        // A live child keeps the link to a kept parent, so it finds its parent again once the
        // parent's type is known.
        if (!facts.targetLive || facts.parentLive)
            return false;
        // The first match wins, so a kept camera is preferred to a device or object of the same
        // name. The line is titled with the live child's type but lives in the parent's group, and
        // therefore goes when the parent is forgotten.
        for (Kind const kind : {Kind::Camera, Kind::Device, Kind::Object}) {
            if (Group* const parent = find(kind, second)) {
                parent->lines.push_back(Line{text, Section::ParentLinks, facts.liveType, first});
                return true;
            }
        }
    }
    return false;
}

// Returns the first match in file order. The pointer leads into m_groups, so it holds only while
// m_lock is held and no group is added or removed.
KeptSettingsLines::Group* KeptSettingsLines::find(Kind kind, UString const& name)
{
    // A thing added with an empty name still has its group, but no later line can join it.
    if (name.empty())
        return nullptr;
    auto const found = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&](Group const& group) { return group.kind == kind && group.name == name; });
    return found == m_groups.end() ? nullptr : &*found;
}

// A camera stays silent while its device is kept too, because the device's error speaks for both.
// The answer depends on the current content of m_groups, so it must be asked before any of the
// groups concerned are removed.
bool KeptSettingsLines::raisesError(Group const& group) const
{
    if (group.kind != Kind::Camera)
        return true;
    return std::none_of(m_groups.begin(), m_groups.end(),
                        [&](Group const& other) { return other.kind == Kind::Device && other.name == group.device; });
}

// Copies what it needs under the lock, then logs and raises errors without it. A second call
// passes over the groups already reported but still refreshes which errors may stand.
void KeptSettingsLines::report()
{
    struct Note {
        Group group;
        bool error = false;
        std::size_t cameras = 0;
    };
    std::vector<Note> notes;
    std::set<UString> withErrors;
    {
        std::lock_guard lock(m_lock);
        for (Group& group : m_groups) {
            bool const error = raisesError(group);
            // Collected before the reported test on purpose: the errors of groups reported by an
            // earlier call must stay in this set, or the last step would resolve them.
            if (error)
                withErrors.insert(group.name);
            if (group.reported)
                continue;
            // Set on the stored group, not just on the copy, since forgetIf() later reads it to
            // learn whether an error was raised.
            group.reported = true;
            // Only a device counts its cameras, as they raise no errors of their own; a kept
            // device with two kept cameras gets ", with 2 cameras" in its details.
            std::size_t const cameras =
                group.kind != Kind::Device
                    ? 0
                    : static_cast<std::size_t>(std::count_if(m_groups.begin(), m_groups.end(), [&](Group const& other) {
                          return other.kind == Kind::Camera && other.device == group.name;
                      }));
            notes.push_back(Note{group, error, cameras});
        }
    }
    for (Note const& note : notes) {
        Group const& group = note.group;
        wxString thing;
        switch (group.kind) {
        case Kind::Device:
            thing = wxString::Format("the device %s of the type %s", group.name.getWX(), group.type.getWX());
            break;
        case Kind::Camera:
            thing = wxString::Format("the camera %s on the device %s of the type %s", group.name.getWX(),
                                     group.device.getWX(), group.type.getWX());
            break;
        case Kind::Object:
            thing = wxString::Format("the object %s of the kind %s", group.name.getWX(), group.type.getWX());
            break;
        }
        wxLogWarning("The settings file adds %s, which this recorder cannot make: its lines are kept unchanged "
                     "in the settings file.",
                     thing);
        // A camera on a kept device ends here, with its warning logged but no error.
        if (!note.error)
            continue;
        wxString details = wxString::Format("The settings file adds %s, which this recorder cannot make", thing);
        if (note.cameras > 0)
            details += wxString::Format(", with %zu cameras", note.cameras);
        details += ". Its settings are kept unchanged until a start that knows the type.";
        raiseUnknownTypeError(group.name, UString::fromWX(details));
    }
    resolveUnknownTypeErrorsExcept(withErrors);
}

std::vector<KeptSettingsLines::Group> KeptSettingsLines::groups() const
{
    std::lock_guard lock(m_lock);
    return m_groups;
}

// Takes the lock itself, so it must not be called by code that already holds it. Unlike find(), it
// does not refuse an empty name.
bool KeptSettingsLines::has(Kind kind, UString const& name) const
{
    std::lock_guard lock(m_lock);
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&](Group const& group) { return group.kind == kind && group.name == name; });
}

// The test runs with m_lock held, so it must not call the public methods of this class.
template <typename Test> bool KeptSettingsLines::forgetIf(Test const& test)
{
    bool dropped = false;
    std::vector<UString> errors;
    {
        std::lock_guard lock(m_lock);
        // The survivors go into a new vector so that m_groups stays whole during the loop. When a
        // device and its cameras are dropped together, raisesError() still sees the device for
        // each camera, and only the device's error is listed for resolving.
        std::vector<Group> kept;
        for (Group const& group : m_groups) {
            if (!test(group)) {
                kept.push_back(group);
                continue;
            }
            dropped = true;
            // A group that was never reported has raised nothing, so there is nothing to resolve.
            if (group.reported && raisesError(group))
                errors.push_back(group.name);
        }
        m_groups = std::move(kept);
    }
    // Done after the lock is released, as the system errors lie outside this class.
    for (UString const& name : errors)
        resolveUnknownTypeError(name);
    return dropped;
}

bool KeptSettingsLines::forgetDevice(UString const& name)
{
    if (name.empty())
        return false;
    return forgetIf([&](Group const& group) {
        return (group.kind == Kind::Device && group.name == name) ||
               (group.kind == Kind::Camera && group.device == name);
    });
}

bool KeptSettingsLines::forgetDevices()
{
    // The names are gathered first because the test below runs under the lock and could not ask
    // has(). A camera whose device is live is not matched by this set and stays kept.
    std::set<UString> devices;
    for (Group const& group : groups())
        if (group.kind == Kind::Device)
            devices.insert(group.name);
    return forgetIf([&](Group const& group) {
        return group.kind == Kind::Device || (group.kind == Kind::Camera && devices.count(group.device) > 0);
    });
}

bool KeptSettingsLines::forgetCamera(UString const& name)
{
    if (name.empty())
        return false;
    return forgetIf([&](Group const& group) { return group.kind == Kind::Camera && group.name == name; });
}

bool KeptSettingsLines::forgetObject(UString const& name)
{
    if (name.empty())
        return false;
    return forgetIf([&](Group const& group) { return group.kind == Kind::Object && group.name == name; });
}

// Rule lines belong to no group: they are stored unconditionally, repeats included, and the forget
// calls leave them alone.
void KeptSettingsLines::keepRuleLine(UString const& text)
{
    std::lock_guard const lock(m_lock);
    m_ruleLines.push_back(text);
}

// Returns a copy, so the caller can go through it without the lock.
std::vector<UString> KeptSettingsLines::ruleLines() const
{
    std::lock_guard const lock(m_lock);
    return m_ruleLines;
}

} // namespace dvr
