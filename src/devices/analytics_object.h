// analytics::BaseObject: the common part of the analytics objects, their common settings, their
// detection state, their linked area and their attachment to a camera.
#pragma once

#include "devices/analytics_roi.h"
#include "devices/analytics_type.h"
#include "objects/object.h"
#include "runtime/signal.h"
#include "runtime/tls.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class dvrDevice;

namespace analytics {

class RemoteLink;

// An object that works on the pictures of one camera, named by its setting "analytic_camera" (for an
// object mirrored from another recorder: the camera's id on that recorder), inside one of that
// camera's areas, named by "analytic_area" (-1: none). Its setting set carries the type key of its
// kind, which tells cameras what it is. The object tree owns it; cameras hold weak handles.
//
// Common settings, in the order the settings file lists them: "name", the hidden "analytic_camera",
// "analytic_area" (-1), "analytic_timelimit" (1), "analytic_framelimit" (25), the check box
// "analytic_enabled" (0), the hidden "original" (the name on the recorder a mirror follows), the
// hidden, unsaved "analytic_needarea" and "analytic_needpreview" (0 to 1, both 1), the group
// "grp_analytics" that holds the kind's own settings and shows only while the object is enabled, and
// the unsaved button "analytic_reset". Every change comes as a "set" line through handleCommand, from
// the settings file, the console, the web pages or another recorder alike: setting
// "analytic_camera" attaches the object to that camera, pressing "analytic_reset" or setting
// "analytic_enabled" to "0" forgets the detection history.
//
// Threads: the capture thread of the object's camera runs the kind's setParams and execute and, from
// there, getLinkedArea, isEnabled, checkArea and setDetected, while it holds the camera's container
// mutex; the object takes its own locks inside that mutex, never the reverse. handleCommand runs on
// the thread that issues the command (console, web pages, a recorder link) and holds no lock of the
// object while it attaches the object to a camera. detectionSignal calls its slots on the thread
// that changes the value.
class BaseObject : public dvrObject {
public:
    // The value of "analytic_area" that links no area.
    static constexpr int sc_invalidarea = -1;

    Type getAnalyticType() const { return m_type; }
    dvr::UString getType() const override { return getTypeString(m_type); }

    // Whether "analytic_enabled" is exactly 1.
    bool isEnabled() const;
    // Whether the detection value is not 0.
    bool isDetected() const { return m_detected.load() != 0; }
    // Stores a new detection value (0 nothing; the kinds set 1, the trip wire its crossings) and
    // emits detectionSignal with it; an equal value changes and emits nothing.
    void setDetected(int value);
    // Emitted with the new detection value on every change.
    dvr::Signal<int> detectionSignal;

    // "analytic_area": the id of the linked area of the object's camera, sc_invalidarea for none.
    int getLinkedAreaId() const;
    // A copy of the linked area of the object's camera; an area without points and with id -1 when
    // the camera or the area does not exist or none is linked.
    ROI getLinkedArea() const;
    // Whether the area has a point. When it has none, an object still linked to an area unlinks
    // itself ("analytic_area" set to -1, saved), so that one whose area was deleted, or that names
    // a camera or an area that does not exist, stops asking for it.
    bool checkArea(ROI const& area);
    // "analytic_needarea" and "analytic_needpreview" read as booleans: whether the kind works only
    // inside an area (the camera menus mark one linked to none), and whether it wants a preview
    // picture.
    virtual bool needsArea() const;
    bool needsPreview() const;

    // The link to another recorder (a dvrDevice_client) this object mirrors an object of; null for
    // an object of this recorder, and again once the link is gone (the mirror then stays as a local
    // object). Not owned. Mirrors are never offered to peers again.
    dvrDevice* getClientDevice() const { return m_clientDevice.load(); }
    void setClientDevice(dvrDevice* device) { m_clientDevice.store(device); }
    bool isMirrored() const { return getClientDevice() != nullptr; }
    // Binds a mirror to the link side that follows the other recorder's settings and takes this
    // mirror's changes there (null unbinds); the link makes it when it makes the mirror. Replaces,
    // and destroys, an earlier one.
    void setRemoteLink(std::shared_ptr<RemoteLink> link);
    // A user's "del" line took the mirror out of the object tree: the other recorder's object is
    // deleted too. Nothing for an object of this recorder. Shutting down, or losing or removing the
    // link, never deletes the other recorder's objects: it does not come here.
    void deletedByUser();

    // Per thread: whether a mirror's "set" lines are forwarded to the other recorder; true on every
    // thread until changed. The link clears it while it applies the other recorder's values, so
    // they are not sent back.
    static dvr::TLS<bool> s_redirect;
    // The serial number of the recorder unit that runs the object: for a mirror, the number its link
    // reported for the other recorder (0 until known); otherwise this recorder's own (dvr::LocalHost).
    std::int32_t getDeviceSerial() const;

    // Of a "set" line: for a mirror, while s_redirect is set on this thread, the line goes to the
    // other recorder, and "analytic_reset" asks it for a complete settings stream again.
    // "analytic_camera" (either value type) attaches the object to the camera it
    // names, when that camera exists (for a mirror: the camera of its link); "int" lines of
    // "analytic_reset" reset the object, and of "analytic_enabled" with the value text exactly "0"
    // clear the detection (with the signal when it was set) and reset it. Then the line is stored
    // as every object stores it.
    void handleCommand(dvrCommand const& command) override;

protected:
    // The common settings above; the set's type word becomes the kind's type key. The kind's
    // constructor adds its own settings into "grp_analytics" afterwards.
    BaseObject(dvrCore* core, Type type);

    // The text from the message catalogue, for the labels and tooltips of the settings.
    static dvr::UString translated(char const* text);

    // Forgets the detection history; called on "analytic_reset" and on disabling, on the command
    // thread, while the capture thread may be running execute. Nothing here: each kind keeps its own
    // history and guards it.
    virtual void onReset() {}

private:
    // Registers the object with the camera of that name (for a mirror: the camera of its link that
    // has that name there); nothing when there is none.
    void attachToCamera(dvr::UString const& camera);

    Type const m_type;
    std::atomic<std::int32_t> m_detected{0};
    std::atomic<dvrDevice*> m_clientDevice{nullptr};
    mutable std::mutex m_remoteLock;          // guards the one below; never held while it is used
    std::shared_ptr<RemoteLink> m_remoteLink; // guarded by m_remoteLock

    std::shared_ptr<RemoteLink> remoteLink() const;
};

} // namespace analytics
