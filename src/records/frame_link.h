// dvr::FrameLink and dvr::FrameReadingServices: what reading recorded frames needs of the areas above
// the records: the link to another recorder by its device name, how far back the calling login may look into
// a source's recordings and whose recordings it may see.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/camera_id.h"

#include <cstdint>
#include <memory>
#include <optional>

class dvrResponseHandler;

namespace dvr {

// The link to another recorder as a frame read uses it: one request answered once, watched until its
// reply arrives. Implemented by the devices area over its recorder link (dvrDevice_client); keeps the
// link's device alive while the object lives. Any thread; the reply reaches the handler on the link's
// own thread.
class FrameLink {
public:
    virtual ~FrameLink() = default;

    // Whether the link is connected and logged in.
    virtual bool isConnected() const = 0;
    // Enters the request (the text, answered once when interval is negative) with the handler that
    // receives its reply, and queues it at once when send is set. The request id; 0 when the link
    // takes no requests now.
    virtual std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, UString const& text,
                                         std::int32_t interval, bool send) = 0;
    // Whether the remote recorder is believed to be working on the request.
    virtual bool isRequestActive(std::uint32_t id) const = 0;
    // Withdraws the request here and on the remote recorder.
    virtual void deleteRequests(std::uint32_t id) = 0;
};

// The devices area implements it and start-up installs it; tests install a fake. Any thread: the
// permitted period depends on the calling thread's login.
class FrameReadingServices {
public:
    static constexpr char serviceName[] = "frame reading services";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Finds no link and lets every login see everything.
    static FrameReadingServices& standIn();

    // The link of the device with that name; null when the name names no recorder link.
    virtual std::unique_ptr<FrameLink> findLink(UString const& device) = 0;
    // How many seconds back from now the calling login may see recordings of the source (empty
    // device: this recorder's own store and store folders; otherwise the recorder linked by that
    // device); empty when no limit applies.
    virtual std::optional<int> getPermittedSeconds(UString const& device) = 0;
    // Whether the calling login may see the recordings a camera made under this id (device number and
    // channel word as the record's extended header gives them, audio bits included) at the source of
    // the device (empty: this recorder's own store and store folders; otherwise the recorder linked by
    // that device, whose ids are its own).
    virtual bool hasCamRights(UString const& device, dvrCameraID camera) = 0;

protected:
    ~FrameReadingServices() = default;
};

} // namespace dvr
