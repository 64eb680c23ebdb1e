// dvr::clientFrameCaches: how playback finds the frame cache a recorder link keeps of its remote
// recorder's frames, by the link's record-source location.
#pragma once

namespace dvr {

class RemoteFrameCaches;

// The links' side of the store's remote frame caches, for start-up to install: the location of a
// remote record source is the object name of its link, and the link's published cache is the answer
// while the link feeds it ("framecache" on when it opened). Empty without a core, for a name that
// is not a recorder link, or for a link that does not feed its cache. Any thread.
RemoteFrameCaches& clientFrameCaches();

} // namespace dvr
