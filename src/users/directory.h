// dvr::Directory: what users, groups and their managers ask of the core above them: its managers, and
// its lists of users, cameras and devices.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <memory>
#include <vector>

class dvrAbstractUserManager;
class dvrCore;
class dvrGroupManager;
class dvrObject;
class dvrUser;

namespace dvr {

// Implemented by the core (core/services.h) and installed by start-up; tests install a fake that
// lists what they need. Answers about the process's core (g_core): empty while there is none. Any
// thread may call it.
class Directory {
public:
    static constexpr char serviceName[] = "directory of users, cameras and devices";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // A directory without a core: no managers, empty lists.
    static Directory& standIn();

    // The group manager that this core holds; none for a null core.
    virtual std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore* core) = 0;
    // The user manager of the process's core.
    virtual dvrAbstractUserManager* userManager() = 0;
    // The users, in the user manager's order.
    virtual std::vector<dvrSharedObject<dvrUser>> users() = 0;
    // The cameras, in the camera container's order.
    virtual std::vector<dvrSharedObject<dvrObject>> cameras() = 0;
    // Every device, in the device list's order.
    virtual std::vector<dvrSharedObject<dvrObject>> devices() = 0;
    // The first device whose type key is type; an empty handle when there is none.
    virtual dvrSharedObject<dvrObject> deviceByType(UString const& type) = 0;
    // The device that answers to the name (UUID text or legacy name); an empty handle when none does.
    virtual dvrSharedObject<dvrObject> device(UString const& name) = 0;
    // The path of the recording index database that the core last set (dvrCore::setDatabasePath);
    // empty when there is none.
    virtual UString databasePath() = 0;
    // Whether the object is a camera (dvrCamera, which lives above this area). Here: whether it is one
    // of cameras(); the core answers by the object's class.
    virtual bool isCamera(dvrObject const& object);
    // The objects whose settings the object's settings may be copied to, appended to compatible, and
    // the objects of the same kind that cannot take them, appended to other (dvrCore's rule). Here:
    // none; the core answers.
    virtual void copyCompatibleObjects(dvrObject const& object, std::vector<dvrSharedObject<dvrObject>>& compatible,
                                       std::vector<dvrSharedObject<dvrObject>>& other);

protected:
    ~Directory() = default;
};

inline Directory& directory()
{
    return service<Directory>();
}

} // namespace dvr
