// dvr::Error: one system error of a recorder as an entity, and the calls that raise and resolve errors.
#pragma once

#include "objects/entity.h"
#include "objects/property.h"

class dvrEntityManager;
class dvrObject;

namespace dvr {

// One problem of a recorder under a stable text id ("conf-corruption", "videolost_" and a camera's
// name): an element of the entity manager's "errors" group whose id is the error id with the host id
// of the recorder that raised it, so that errors of several recorders sit side by side. Raised and
// resolved by id (systemError, resolveSystemError); acknowledged by removing it from its group, which
// only a login that may change it can do.
//
// Owned by shared handles (its group and whoever looks at it). Any thread may use it; each property
// has its own lock.
class Error : public dvrEntity {
public:
    // The error at path with its five properties at their initial values.
    Error(dvrEntityPath const& path, bool initialized);

    // For the calling thread's login: 0 (hidden) without the right "c_viewsystemerrors"; 2 (read
    // only) when the error is marked read-only; 0 for an error of this recorder whose objectid names
    // a camera the login may not see; then 1 with the right "c_acksystemerrors", else 2. The camera
    // test is skipped for errors of other recorders, since the camera lives there.
    int permissions() const override;

    // Seconds since 1970 (UTC) of the latest raise.
    dvrProperty<long> time{this, "time", 0L};
    // The message as the raiser gave it, untranslated.
    dvrProperty<dvr::UString> description{this, "description", dvr::UString()};
    // Further detail, shown unchanged.
    dvrProperty<dvr::UString> details{this, "details", dvr::UString()};
    // True once the raiser resolved it; false again when it is raised again.
    dvrProperty<bool> resolved{this, "resolved", false};
    // The name of the object concerned (a camera's UUID text), or empty.
    dvrProperty<dvr::UString> objectid{this, "objectid", dvr::UString()};
};

// Raises the error id of this recorder: adds it to the errors group when it is not there (announced
// once its properties are set), sets its time to now, its description and details, clears resolved
// when it was set, and sets objectid to the object's name when an object is given (an existing
// error keeps its objectid otherwise). Raising an active error only refreshes these values.
// Without a manager the process-wide one is used under its mutex, and nothing happens while there
// is none. Any thread.
void systemError(UString const& id, UString const& description, UString const& details,
                 dvrObject const* object = nullptr, dvrEntityManager* manager = nullptr);

// Marks the error id of this recorder resolved when it exists and is not resolved yet; otherwise
// nothing happens. The error stays listed until it is acknowledged. Manager as for systemError.
void resolveSystemError(UString const& id, dvrEntityManager* manager = nullptr);

} // namespace dvr
