// dvrGroup: a permission group, whose settings are the rights of its members and the cameras they may
// see. Every right key of the system is defined here.
#pragma once

#include "objects/object.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <set>
#include <vector>

class dvrCommand;
class dvrUser;

// A permission group: a configurable object of type "group". Its settings are the display name
// "name", the mark "isdefault" (kept by the group manager), one setting per right (keys beginning
// "c_": check boxes, except the number of days "c_plate_maxpermitdays"), grouped under headings
// with "Select all" and "Deselect all" buttons, and the camera permissions "permitallcameras" and
// "permittedcameras" (the list text of the permitted cameras' object names).
//
// A user belongs to the group whose object name its "group" setting holds. Rights a group does not
// carry read as not granted. Some rights imply others: "c_rec" turns "c_live" on and "c_live" off
// turns "c_rec" off; "c_acksystemerrors" and "c_viewsystemerrors" likewise.
//
// Held through std::shared_ptr (the group manager's list, users' lookups). Threads: any thread may
// check rights and cameras; the permitted cameras are read from a snapshot that command handling
// replaces as a whole. Notifies DVR_NOTIFY_GROUP_CHANGED (no data) when its members change.
class dvrGroup : public dvrObject {
public:
    // A group with every right off and a new random UUID. "permitallcameras" starts on, or off while
    // the system initialises (when older settings files' legacy access group 0 also gives the
    // permitted cameras). Not attached to any group manager.
    dvrGroup();
    ~dvrGroup() override;

    // "group".
    dvr::UString getType() const override;

    // The right's setting read as a boolean; false for a key the group does not carry.
    bool canDo(dvr::UString const& right) const;

    // Whether the user's "group" setting names this group.
    bool isMember(dvrUser const& user) const;
    // Puts a user who is not an administrator in this group, through the command path; an
    // administrator is left unchanged.
    void addMember(dvrSharedObject<dvrUser> const& user);
    // Takes the user out of this group, through the command path; a user of another group is left
    // unchanged.
    void removeMember(dvrSharedObject<dvrUser> const& user);
    // The core's users that are members, in the core's user order; empty without a core.
    std::vector<dvrSharedObject<dvrUser>> members() const;

    // Whether members may see the camera: always with "permitallcameras" on, always for a camera of a
    // linked remote recorder (type "clientcam"), otherwise when the camera's object name is permitted.
    bool hasAccessTo(dvrObject const& camera) const;

    // False, with error set to the translated reason, for a name shorter than 2 bytes or containing a
    // space; otherwise true, leaving error alone. Uniqueness is not checked.
    static bool isValidName(dvr::UString const& name, dvr::UString& error);

    // Applies a "set" line addressed to the group, then follows it up: the implied rights, the select
    // and deselect buttons, the legacy grants "group<N>" of older settings files, the permitted-camera
    // snapshot, the buttons' visibility, and (except for "name" and "isdefault") the process-wide
    // permission-change signal naming the group.
    void handleCommand(dvrCommand const& command) override;

    // Follows users leaving the group: on a change of a user's "group" to another name, stops
    // observing that user and announces DVR_NOTIFY_GROUP_CHANGED.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Which rights, settings groups and user settings this build carries.
    static bool isRequiredSetting(dvr::UString const& key);
    static bool isRequiredGroup(dvr::UString const& key);

private:
    using CameraSet = std::set<dvr::UString>;

    void addSettings();
    void publishPermittedCameras(CameraSet cameras);
    dvrSharedObject<CameraSet const> permittedCameras() const;
    // Index of the "selectall_" button of the settings group around index, or -1.
    int findSelectButton(int index) const;
    // Sets every check box and check-box list of the group that the button at index opens.
    void setAll(int index, bool select);
    // Shows exactly one of the select and deselect buttons of the group around index.
    void updateSelectButtons(int index);

    // Replaced as a whole; copying the handle is the snapshot.
    dvrSharedObject<CameraSet const> m_permittedCameras;
};
