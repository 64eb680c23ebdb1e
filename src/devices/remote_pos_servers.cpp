// The table of proxy kinds for the point-of-sale feeds of remote recorders.
#include "devices/remote_pos_servers.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct KindTable {
    std::mutex lock;
    std::map<std::string, dvr::RemotePosServerMaker> makers; // guarded by lock
};

// Made on first use, so rows of any source file may be added during static initialisation.
KindTable& kinds()
{
    static KindTable table;
    return table;
}

} // namespace

dvr::RemotePosServerKindAdder::RemotePosServerKindAdder(char const* typeKey, RemotePosServerMaker maker)
{
    KindTable& table = kinds();
    std::lock_guard lock(table.lock);
    table.makers[typeKey] = maker;
}

dvr::RemotePosServerMaker dvr::remotePosServerMaker(UString const& typeKey)
{
    KindTable& table = kinds();
    std::lock_guard lock(table.lock);
    auto const found = table.makers.find(typeKey.getUTF8());
    return found != table.makers.end() ? found->second : nullptr;
}
