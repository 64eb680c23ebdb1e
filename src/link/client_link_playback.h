// dvr::clientLinkPlayback: how playback views reach the recorder links whose recordings they show.
#pragma once

namespace dvr {

class LinkPlayback;

// The links' side of the views' link services, for start-up to install: a location is the object
// name of a recorder link (dvrDevice_client); any other name, or no core, is no link. Any thread.
LinkPlayback& clientLinkPlayback();

} // namespace dvr
