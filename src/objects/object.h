// dvrObject: the base of every named, configurable thing of the recorder (users, groups, devices,
// cameras, analytics objects, speakers, dewarpers, buttons, counters...).
#pragma once

#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"

#include <boost/core/noncopyable.hpp>
#include <boost/optional/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <map>
#include <mutex>

class dvrCommand;
class dvrCore;
class dvrSettingSet;

// A named, configurable object. It owns one setting set (type word "object" until a subclass sets
// its own) that holds its configuration and always has the hidden text settings "legacyname" and
// "uuid"; "set" command lines of that set come back to handleCommand, which applies them silently.
//
// Identity: an object is named by its UUID text (as stored), else by its legacy name (the name it had
// in older configurations), else by the nil UUID text "00000000-0000-0000-0000-000000000000". The
// core finds objects by nameMatches and writes only those whose device host is "local".
//
// Objects are shared through dvrSharedObject handles and never copied. The parent link is weak; the
// children map holds strong handles, keyed by each child's name when it was added, and is replaced
// as a whole on every change, so readers always walk a snapshot of their own. Parent link and
// children are independent of each other.
//
// Threads: any thread may use an object. Settings go through the set's own lock; the children map
// has its own lock; the parent link its handle's lock. The device host is set by the creating code
// before the object is shared and only read afterwards. A process-wide list of live objects (with
// its own recursive lock) numbers the labels of objects without a "name".
class dvrObject : private boost::noncopyable, public dvrObserver, public dvrNotifier, public dvrSharedObjectContent {
public:
    // Child name to child, in byte order of the names.
    using ChildMap = std::map<dvr::UString, dvrSharedObject<dvrObject>>;
    // Makes a new object of one kind carrying the id; the caller owns the result.
    using Creator = dvrObject* (*)(dvr::UString const& id);
    // The static registration object of one kind (see objects/object_type_registry.h).
    template <typename T> class Registrar;

    // Only subclasses construct objects. The core may be null; it is only kept for subclasses.
    explicit dvrObject(dvrCore* core);
    // Leaves the object list, tells observers DVR_NOTIFY_DESTROYED, detaches from every notifier and
    // every observer, then deletes the setting set (whose observers hear DVR_NOTIFY_DESTROYED too).
    ~dvrObject() override;

    // Identity and naming.

    // The "uuid" text as stored when it is neither empty nor the nil UUID text; else the legacy name
    // when there is one; else the nil UUID text.
    dvr::UString getName() const;
    // False for the empty id; otherwise whether the id is the name or the legacy name, byte for byte.
    bool nameMatches(dvr::UString const& id) const;
    // The "uuid" setting read as a UUID; the nil UUID when it is no valid UUID text.
    boost::uuids::uuid getUUID() const;
    bool hasUUID() const;
    // Stores the UUID's lower-case text in "uuid" with the set's plain setter, so its "set" line
    // reaches handleCommand (which refreshes "identifier").
    void setUUID(boost::uuids::uuid const& uuid);
    // 32 hexadecimal digits of either case in groups of 8-4-4-4-12 joined by "-", read in the "C"
    // locale; white space before a character is skipped; braces, missing hyphens or anything after
    // the last digit (white space too) make it invalid.
    static bool isValidUUID(dvr::UString const& text);
    // A new random version-4 UUID; touches no object.
    static boost::uuids::uuid generateUUID();
    // A valid UUID text becomes the UUID (stored in lower case; the legacy name stays). Any other id
    // becomes the legacy name beside a newly generated UUID.
    void parseId(dvr::UString const& id);
    dvr::UString getLegacyName() const;
    bool hasLegacyName() const;
    // Stores the name in "legacyname" with the set's plain setter.
    void setLegacyName(dvr::UString const& name);
    // base, "-" and the number in decimal: ("cam", 3) gives "cam-3".
    static dvr::UString generateName(dvr::UString const& base, int number);

    // The "name" setting when the set has one and it is not empty. Otherwise the type key and the
    // object's position among the live objects of that type in creation order, "camera (3)"; the
    // number changes when an older object of the type goes away.
    //
    // The type key is asked of the object itself and remembered, so a label asked for while the
    // object is being destroyed (by an observer of DVR_NOTIFY_DESTROYED, say) uses the remembered
    // key and never calls getType on a half-destroyed object; the base word "object" stands in when
    // the key was never learned. Older objects are asked for their type only while a strong handle
    // holds them (so they are fully built and cannot start dying meanwhile) and are not counted
    // until their key is known. Do not ask for a label from a subclass constructor. Takes the
    // object-list lock; meant for display, not for frequent calls.
    virtual dvr::UString getLabel() const;

    // The object's type key, such as "user" or "tripwire"; for kinds made by type key it equals the
    // key they registered.
    virtual dvr::UString getType() const = 0;

    // Applies one "set" line (word, type word, id, setting name, "int" or "string", value); only the
    // setting name, the value kind and the value count:
    // - "int": the value read as atoi reads it (0 without digits) is stored silently when the
    //   setting exists;
    // - "string" for "password" with a value not beginning with "}": the value is scrambled and only
    //   the scrambled form is stored, silently; without a scrambler nothing is stored (and an error
    //   is logged);
    // - other "string" lines: the text is stored silently when the setting exists; after "uuid" or
    //   "legacyname" (also when nothing changed) "identifier", when the set has it, is set to
    //   getName() with the plain setter;
    // - any other kind does nothing. Subclasses that handle lines of their own pass them on here.
    virtual void handleCommand(dvrCommand const& command);

    // Kinds made by type key (objects/object_type_registry.h).

    // Enters the key (case-sensitive) with its creator; a later registration of a key replaces the
    // earlier one. Registrations normally run from static initialisers; any thread may register.
    static void registerType(dvr::UString const& key, Creator creator);
    // A new object of the kind registered under the key, carrying the id, owned by the caller; null
    // when the key is not registered.
    static dvrObject* create(dvr::UString const& key, dvr::UString const& id);
    // Whether create can make objects of the key: a creator is registered under it (a registration
    // with a null creator counts as none).
    static bool isTypeRegistered(dvr::UString const& key);

    // Host and settings.

    // "local" for this recorder's objects; for a mirrored object the name of the client device
    // through which its recorder is reached.
    dvr::UString getDeviceHost() const;
    void setDevicehost(dvr::UString const& host);
    // The object's setting set; never null while the object lives.
    dvrSettingSet* getSettingSet() { return m_settings; }
    dvrSettingSet const* getSettingSet() const { return m_settings; }

    // Parent and children.

    // The parent while it lives; an empty handle when none was set or it is gone.
    dvrSharedObject<dvrObject> getParent() const;
    // Points the weak parent link at the handle's object (an empty handle clears it), then calls
    // onSetParent with the handle. Does not touch the parent's children.
    void setParent(dvrSharedObject<dvrObject> parent);
    // A snapshot of the children map in a new handle; later changes do not reach it.
    dvrSharedObject<ChildMap> getChildren() const;
    // Enters the child under its current name, replacing a child entered under that name before. A
    // later change of the child's name does not move it. An empty handle is ignored. Does not set
    // the child's parent.
    void addChild(dvrSharedObject<dvrObject> child);
    // Removes the child entered under that name; nothing when there is none.
    void removeChild(dvr::UString const& name);
    bool hasChildren() const;

protected:
    // Called after the parent link changed, with the new parent (maybe empty). Does nothing here.
    virtual void onSetParent(dvrSharedObject<dvrObject> parent);

    // The core given to the constructor; may be null.
    dvrCore* getCore() const { return m_core; }

private:
    // Remembers the type key; only while the object is fully built and not being destroyed. The
    // caller may hold the object-list lock.
    void rememberType() const;

    dvr::UString m_devicehost;
    dvrSettingSet* m_settings = nullptr; // owned; deleted by the destructor (not by a smart pointer,
                                         // so that observers of the dying set still reach it)
    dvrWeakSharedObject<dvrObject> m_parent;
    dvrSharedObject<ChildMap> m_children;
    mutable std::recursive_mutex m_childrenMutex; // guards every change and copy of the children map
    dvrCore* m_core = nullptr;                    // not owned

    // Kept for the label numbering, guarded by the object-list lock: the position in creation
    // order, the remembered type key, and whether the base destructor has begun.
    std::uint64_t m_serial = 0;
    mutable boost::optional<dvr::UString> m_typeKey;
    bool m_dying = false;
};
