// analytics::BaseObject and the four analytics object classes as cameras see them: the kinds, their
// type names and the classes a camera's analytics registry lists.
#pragma once

#include "objects/object.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <vector>

class dvrDevice;

namespace analytics {

// The kinds of analytics object; None for anything else. Stored as these numbers.
enum class Type : std::int32_t {
    None = 0,
    MotionDetector = 1,
    MotionAnalyzer = 2,
    TripWire = 3,
    TamperDetector = 4,
};

// The kind named by a type word, compared byte for byte: "motiondetector", "motionanalyzer",
// "tripwire" or "tamperdetector"; None for any other text.
Type getType(dvr::UString const& name);
// The type word of a kind; empty for None and any value outside the table.
dvr::UString getTypeString(Type type);

// The type words of the four kinds, in the order of their numbers.
std::vector<dvr::UString> getAllTypesString();
// The translated name shown for a type word: "Motion detector", "Motion analyzer", "Alert line",
// "Tampering detector"; the empty text for any other text.
dvr::UString getShowableTypeString(dvr::UString const& name);

// An object that works on the pictures of one camera, named by its setting "analytic_camera" (for an
// object mirrored from another recorder: the camera's id on that recorder). Its setting set carries
// the type word of its kind, which tells cameras what it is.
//
// FIXME: the video analytics area builds the analysis itself, the registration with the named camera
// when "analytic_camera" is set and the registry of its kinds with their settings; until then these
// classes carry the kind, the camera setting and the shown name ("name"), and the four kinds are
// registered as object types here, so that "add <kind> <id>" makes one.
// Threads and ownership as for every dvrObject.
class BaseObject : public dvrObject {
public:
    Type getAnalyticsType() const { return m_type; }
    dvr::UString getType() const override { return getTypeString(m_type); }
    // The camera area the object watches: its setting "analytic_area", -1 for none.
    int getLinkedAreaId() const;
    // Whether the object's kind works only inside a camera area, so that it is faulty while linked
    // to none.
    // FIXME: the video analytics area answers by the kind; until then no kind needs one.
    virtual bool needsArea() const { return false; }

    // The link to another recorder (a dvrDevice_client) this object mirrors an object of; null for
    // an object of this recorder. Not owned: the link outlives the mirrors it makes. Mirrors are
    // never offered to peers again.
    // FIXME: the remote link sets it when it mirrors the other recorder's analytics objects.
    dvrDevice* getClientDevice() const { return m_clientDevice.load(); }
    void setClientDevice(dvrDevice* device) { m_clientDevice.store(device); }
    bool isMirrored() const { return getClientDevice() != nullptr; }
    // The serial number of the recorder unit that runs the object: for a mirror, the number its link
    // reported for the other recorder (0 until known); otherwise this recorder's own (dvr::LocalHost).
    std::int32_t getDeviceSerial() const;

protected:
    // Sets the set's type word to the kind's name and declares "analytic_camera" (hidden text) and
    // "analytic_area" (hidden number, -1).
    BaseObject(dvrCore* core, Type type);

private:
    Type const m_type;
    std::atomic<dvrDevice*> m_clientDevice{nullptr};
};

class MotionDetector_Object : public BaseObject {
public:
    explicit MotionDetector_Object(dvrCore* core = nullptr) : BaseObject(core, Type::MotionDetector) {}
};

class MotionAnalyzer_Object : public BaseObject {
public:
    explicit MotionAnalyzer_Object(dvrCore* core = nullptr) : BaseObject(core, Type::MotionAnalyzer) {}
};

class TripWire_Object : public BaseObject {
public:
    explicit TripWire_Object(dvrCore* core = nullptr) : BaseObject(core, Type::TripWire) {}
};

class TamperDetector_Object : public BaseObject {
public:
    explicit TamperDetector_Object(dvrCore* core = nullptr) : BaseObject(core, Type::TamperDetector) {}
};

} // namespace analytics
