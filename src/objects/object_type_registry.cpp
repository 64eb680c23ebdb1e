// The process-wide map from type key to creator behind dvrObject::registerType and create.
#include "objects/object_type_registry.h"

#include <map>
#include <mutex>

namespace {

// Made on first use, so registrations from the static initialisers of any source unit, in any
// order, find it ready. Filled before main and only read afterwards; the lock keeps a later
// registration (a test, a plug-in) safe beside readers.
struct Registry {
    std::mutex mutex;
    std::map<dvr::UString, dvr::ObjectTypeParams> types;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void dvrObject::registerType(dvr::UString const& key, Creator creator)
{
    Registry& types = registry();
    std::lock_guard lock(types.mutex);
    types.types[key].creator = creator;
}

dvrObject* dvrObject::create(dvr::UString const& key, dvr::UString const& id)
{
    Creator creator = nullptr;
    {
        Registry& types = registry();
        std::lock_guard lock(types.mutex);
        auto const entry = types.types.find(key);
        if (entry == types.types.end())
            return nullptr;
        creator = entry->second.creator;
    }
    return creator == nullptr ? nullptr : creator(id);
}

bool dvrObject::isTypeRegistered(dvr::UString const& key)
{
    Registry& types = registry();
    std::lock_guard lock(types.mutex);
    auto const entry = types.types.find(key);
    return entry != types.types.end() && entry->second.creator != nullptr;
}
