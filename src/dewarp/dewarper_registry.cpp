// The registry of the dewarper kinds and the dewarpers of the object tree found, made, removed and
// cloned by target or by camera.
#include "dewarp/dewarper.h"

#include "dewarp/object_tree_services.h"
#include "objects/core_services.h"
#include "tools/command.h"

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// Filled by the kinds' static objects before main and read afterwards; the lock makes registrations
// from tests safe too.
struct DewarperInfo {
    std::mutex mutex;
    // Separate from the names, so a kind can have one without the other; createDewarperForTarget
    // needs both, getAvailableDewarpers only the creator.
    std::map<DewarperType, dvrDewarper::Creator> creators;
    std::map<DewarperType, dvr::UString> names;
};

DewarperInfo& dewarperInfo()
{
    // Built on first use, because the kinds register from static objects in other source files,
    // whose order of initialisation is not fixed. A namespace-scope object might not exist yet at
    // that point.
    static DewarperInfo info;
    return info;
}

// Returns a copy, so the caller runs the creator after the lock is released. An unregistered type
// gives an empty function, which callers must test before calling.
dvrDewarper::Creator creatorOf(DewarperType type)
{
    DewarperInfo& info = dewarperInfo();
    std::lock_guard const lock(info.mutex);
    auto const found = info.creators.find(type);
    return found == info.creators.end() ? dvrDewarper::Creator() : found->second;
}

// Collects the matches into a list of its own, which lets removeDewarperFromTarget issue "del"
// commands while looping. Objects of other classes fail the cast and are left out.
std::vector<dvrSharedObject<dvrDewarper>> dewarpersOfTree()
{
    std::vector<dvrSharedObject<dvrDewarper>> dewarpers;
    for (dvrSharedObject<dvrObject> const& object : dvr::dewarperObjectTree().objects()) {
        if (auto dewarper = object.dynamicCast<dvrDewarper>())
            dewarpers.push_back(std::move(dewarper));
    }
    return dewarpers;
}

} // namespace

void dvrDewarper::registerDewarperCreatorFunc(DewarperType type, Creator creator)
{
    DewarperInfo& info = dewarperInfo();
    std::lock_guard const lock(info.mutex);
    // emplace keeps an existing entry, so the first creator registered for a type wins and a later
    // one is ignored without notice. The names behave alike.
    info.creators.emplace(type, std::move(creator));
}

void dvrDewarper::registerDewarperName(DewarperType type, dvr::UString const& key)
{
    DewarperInfo& info = dewarperInfo();
    std::lock_guard const lock(info.mutex);
    info.names.emplace(type, key);
}

std::vector<DewarperType> dvrDewarper::getAvailableDewarpers()
{
    DewarperInfo& info = dewarperInfo();
    std::lock_guard const lock(info.mutex);
    std::vector<DewarperType> types;
    // The map is ordered by type value, so with both kinds registered the panomorph (0) comes
    // before the fisheye (1).
    for (auto const& [type, creator] : info.creators)
        if (creator)
            types.push_back(type);
    return types;
}

dvrSharedObject<dvrDewarper> dvrDewarper::createDewarperForTarget(dvr::UString const& target, DewarperType type,
                                                                  DewarperView view, DewarperMount mount)
{
    // The key is copied out of a narrow scope so that the lock is free before the command runs.
    // The mutex is not recursive, and creating an object may lead back into the registry.
    dvr::UString key;
    {
        DewarperInfo& info = dewarperInfo();
        std::lock_guard const lock(info.mutex);
        auto const creator = info.creators.find(type);
        auto const name = info.names.find(type);
        if (creator == info.creators.end() || !creator->second || name == info.names.end())
            return {};
        key = name->second;
    }
    // The id is chosen here and passed along with the command, which is what allows the new object
    // to be looked up in the tree afterwards.
    dvr::UString const id = dvr::UString::fromUTF8(boost::uuids::to_string(dvrObject::generateUUID()));
    dvr::coreServices().runCommand(dvrCommand(dvr::US("add")) << key << id);
    dvrSharedObject<dvrDewarper> dewarper = dvr::dewarperObjectTree().object(id).dynamicCast<dvrDewarper>();
    if (!dewarper)
        return {};
    dewarper->setTarget(target);
    dewarper->setDewarperView(view);
    dewarper->setDewarperMount(mount);
    // Runs after target, view and mount are set, so initialisation starts from the final values.
    dewarper->init();
    return dewarper;
}

dvrSharedObject<dvrDewarper> dvrDewarper::findDewarperForTarget(dvr::UString const& target)
{
    for (dvrSharedObject<dvrDewarper> const& dewarper : dewarpersOfTree())
        if (dewarper->getTarget() == target)
            return dewarper;
    return {};
}

// Deletes each dewarper with this target, whereas findDewarperForTarget stops at the first in tree
// order.
void dvrDewarper::removeDewarperFromTarget(dvr::UString const& target)
{
    for (dvrSharedObject<dvrDewarper> const& dewarper : dewarpersOfTree())
        if (dewarper->getTarget() == target)
            dvr::coreServices().runCommand(dvrCommand(dvr::US("del")) << dewarper->getName());
}

// Clones the first enabled dewarper of the camera whose target is not yet taken. With sources for
// targets A and B and A in takenTargets, the result is the clone for B, so a caller can collect
// one per target by repeated calls. The clone comes straight from the creator, not through an
// "add" command.
dvrSharedObject<dvrDewarper> dvrDewarper::cloneDewarperFromCamera(dvrCameraID const& camera,
                                                                  std::vector<dvr::UString> const& takenTargets)
{
    for (dvrSharedObject<dvrDewarper> const& source : dewarpersOfTree()) {
        dvr::UString const target = source->getTarget();
        if (!source->isEnabled() || source->getCameraHint() != camera ||
            std::find(takenTargets.begin(), takenTargets.end(), target) != takenTargets.end())
            continue;
        Creator const creator = creatorOf(source->getDewarperType());
        if (!creator)
            continue;
        dvrSharedObject<dvrDewarper> clone(creator());
        if (!clone)
            continue;
        // Creators return objects without identity, so the clone gets an id of its own rather than
        // sharing the source's.
        clone->setUUID(dvrObject::generateUUID());
        clone->setDewarperMount(source->getDewarperMount());
        clone->setDewarperView(source->getDewarperView());
        clone->setFocal(source->getFocal());
        clone->setRadius(source->getRadius());
        clone->setCenter(source->getCenter());
        clone->setTarget(target);
        int pan = 0;
        int tilt = 0;
        int zoom = 0;
        source->getPanTiltZoom(pan, tilt, zoom);
        clone->setPanTiltZoom(pan, tilt, zoom);
        clone->init();
        return clone;
    }
    return {};
}
