// The table of proxy kinds for the point-of-sale feeds of remote recorders.
#include "link/remote_pos_servers.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct KindTable {
    std::mutex lock;
    std::map<std::string, dvr::RemotePosServerKind const*> kinds; // guarded by lock
};

// Made on first use, so rows of any source file may be added during static initialisation.
KindTable& kinds()
{
    static KindTable table;
    return table;
}

} // namespace

dvr::RemotePosServerKindAdder::RemotePosServerKindAdder(char const* typeKey, RemotePosServerKind const& kind)
{
    KindTable& table = kinds();
    std::lock_guard lock(table.lock);
    table.kinds[typeKey] = &kind;
}

dvr::RemotePosServerKind const* dvr::remotePosServerKind(UString const& typeKey)
{
    KindTable& table = kinds();
    std::lock_guard lock(table.lock);
    auto const found = table.kinds.find(typeKey.getUTF8());
    return found != table.kinds.end() ? found->second : nullptr;
}
