// The remote recorder's point-of-sale feed devices, mirrored as proxies of this recorder.
#include "link/link_pos_feeds.h"

#include "link/device_client.h"
#include "link/remote_pos_servers.h"

#include <boost/optional.hpp>
#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>

namespace {

// A peer that lists more feeds than any recorder runs gets proxies for the first ones only.
constexpr std::size_t s_maxMirroredFeeds = 256;

struct ListedServer {
    dvr::UString id;
    dvr::RemotePosServerKind const* kind = nullptr;
};

// The feeds of a "listposservers" answer that have a proxy kind, in list order, each id once, at most
// s_maxMirroredFeeds; none for an answer that is not such JSON.
std::vector<ListedServer> listedServers(unsigned char const* data, unsigned length)
{
    std::vector<ListedServer> listed;
    if (data == nullptr)
        return listed;
    char const* const text = reinterpret_cast<char const*>(data);
    std::size_t const size = strnlen(text, length);
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // A peer's malformed JSON is an ordinary answer: the reader reports, it must not throw out of here.
    try {
        if (!reader->parse(text, text + size, &root, &errors))
            return listed;
    } catch (std::exception const&) {
        return listed;
    }
    if (!root.isObject() || !root["servers"].isArray())
        return listed;
    std::set<std::string> seen;
    for (Json::Value const& server : root["servers"]) {
        if (!server.isObject() || !server["id"].isString() || !server["type"].isString())
            continue;
        std::string const id = server["id"].asString();
        boost::optional<dvr::UString> const name = dvr::UString::tryFromUTF8(id);
        boost::optional<dvr::UString> const type = dvr::UString::tryFromUTF8(server["type"].asString());
        if (id.empty() || !name || !type || !seen.insert(id).second)
            continue;
        if (dvr::RemotePosServerKind const* const kind = dvr::remotePosServerKind(*type))
            listed.push_back({*name, kind});
        if (listed.size() == s_maxMirroredFeeds)
            break;
    }
    return listed;
}

} // namespace

namespace dvr {

void LinkPosFeeds::receiveList(unsigned char const* data, unsigned length)
{
    std::vector<ListedServer> const listed = listedServers(data, length);
    std::vector<Feed> kept;
    std::vector<dvrSharedObject<dvrDevice>> dropped;
    {
        std::lock_guard lock(m_lock);
        for (ListedServer const& server : listed)
            for (Feed& old : m_feeds)
                if (old.proxy && old.id == server.id && old.kind == server.kind) {
                    kept.push_back(old);
                    old.proxy = dvrSharedObject<dvrDevice>();
                }
        for (Feed const& old : m_feeds)
            if (old.proxy)
                dropped.push_back(old.proxy);
        m_feeds.clear();
    }
    for (dvrSharedObject<dvrDevice> const& proxy : dropped) {
        dvrPosServerNotice notice(proxy);
        m_link.notify(DVR_NOTIFY_POSSERVER_REMOVED, &notice);
    }
    dropped.clear();

    // The proxies are made outside the lock: a proxy's constructor may ask the link for requests.
    std::vector<Feed> current;
    std::vector<dvrSharedObject<dvrDevice>> added;
    for (ListedServer const& server : listed) {
        auto const found = std::find_if(kept.begin(), kept.end(), [&](Feed const& old) {
            return old.id == server.id && old.kind == server.kind;
        });
        if (found != kept.end()) {
            current.push_back(std::move(*found));
            continue;
        }
        dvrSharedObject<dvrDevice> const proxy = server.kind->make(m_link, server.id);
        if (!proxy)
            continue;
        current.push_back({server.id, server.kind, proxy});
        added.push_back(proxy);
    }
    {
        std::lock_guard lock(m_lock);
        m_feeds = std::move(current);
    }
    for (dvrSharedObject<dvrDevice> const& proxy : added) {
        dvrPosServerNotice notice(proxy);
        m_link.notify(DVR_NOTIFY_POSSERVER_ADDED, &notice);
    }
}

std::vector<dvrSharedObject<dvrDevice>> LinkPosFeeds::proxies() const
{
    std::lock_guard lock(m_lock);
    std::vector<dvrSharedObject<dvrDevice>> proxies;
    for (Feed const& feed : m_feeds)
        proxies.push_back(feed.proxy);
    return proxies;
}

} // namespace dvr
