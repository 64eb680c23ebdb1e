// dvr::LinkPosFeeds: the point-of-sale feeds of the recorder at the other end of a link, mirrored as
// proxies of this recorder.
#pragma once

#include "devices/device.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <mutex>
#include <vector>

class dvrDevice_client;

namespace dvr {

class RemotePosServerKind;

// The proxies of one link's remote point-of-sale feeds, in the order of the remote recorder's last
// list. Owned by the link (dvrDevice_client), which it names as the proxies' link and as the notifier
// of the changes; declared last there, so it ends first. The link's client thread replaces the list
// (receiveList); any thread reads it (proxies). Its lock guards the list alone and is never held
// while the link's observers are told or a proxy is made.
class LinkPosFeeds {
public:
    explicit LinkPosFeeds(dvrDevice_client& link) : m_link(link) {}
    LinkPosFeeds(LinkPosFeeds const&) = delete;
    LinkPosFeeds& operator=(LinkPosFeeds const&) = delete;

    // The answer to "listposservers": {"servers":[{"id":..,"type":..},..]}. A feed listed before under
    // the same id whose proxy is of the kind its type asks for keeps its proxy, so a reconnect keeps
    // the local objects; every other old proxy is dropped and announced on the link
    // (DVR_NOTIFY_POSSERVER_REMOVED) before the new ones are made and announced
    // (DVR_NOTIFY_POSSERVER_ADDED), each with a dvrPosServerNotice. Elements without a text "id", of a
    // type without a proxy kind or repeating an id are skipped, and so is every feed after the 256th;
    // an answer that is no such JSON drops every proxy.
    void receiveList(unsigned char const* data, unsigned length);
    // The proxies, in the order of the last list.
    std::vector<dvrSharedObject<dvrDevice>> proxies() const;

private:
    struct Feed {
        UString id;
        // The kind that made the proxy.
        RemotePosServerKind const* kind = nullptr;
        dvrSharedObject<dvrDevice> proxy;
    };

    dvrDevice_client& m_link;
    mutable std::mutex m_lock; // guards m_feeds
    std::vector<Feed> m_feeds;
};

} // namespace dvr
