// dvr::clientFrameReading: what reading recorded frames asks of the devices area: the recorder link a
// remote record source names, and the two-person authorisation window of a source.
#pragma once

namespace dvr {

class FrameReadingServices;

// For start-up to install. A link is the recorder link (dvrDevice_client) that the directory finds
// under the source's location; its handle keeps the device alive while a read uses it. The permitted
// period is two-person authorisation's (dvr::DualAuthorizer::getPermittedSeconds). Any thread.
FrameReadingServices& clientFrameReading();

} // namespace dvr
