// The recorder links and the two-person authorisation window as frame reading sees them.
#include "link/client_frame_reading.h"

#include "devices/camera.h"
#include "link/device_client.h"
#include "objects/core_services.h"
#include "records/frame_link.h"
#include "users/directory.h"
#include "users/dual_authorizer.h"

#include <memory>
#include <optional>
#include <utility>

namespace dvr {

namespace {

// One recorder link, held for the length of a read.
class ClientFrameLink final : public FrameLink {
public:
    explicit ClientFrameLink(dvrSharedObject<dvrDevice_client> link) : m_link(std::move(link)) {}

    bool isConnected() const override { return m_link->getConnectionState() == dvrConnection::State::Connected; }
    std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, UString const& text,
                                 std::int32_t interval, bool send) override
    {
        return m_link->processRequest(handler, text, interval, send);
    }
    bool isRequestActive(std::uint32_t id) const override { return m_link->isRequestActive(id); }
    void deleteRequests(std::uint32_t id) override { m_link->deleteRequests(id); }

private:
    dvrSharedObject<dvrDevice_client> const m_link;
};

class ClientFrameReading final : public FrameReadingServices {
public:
    std::unique_ptr<FrameLink> findLink(UString const& device) override
    {
        dvrSharedObject<dvrDevice_client> link = directory().device(device).dynamicCast<dvrDevice_client>();
        if (!link)
            return nullptr;
        return std::make_unique<ClientFrameLink>(std::move(link));
    }
    std::optional<int> getPermittedSeconds(UString const& device) override
    {
        boost::optional<int> const seconds = DualAuthorizer::getPermittedSeconds(device);
        return seconds ? std::optional<int>(*seconds) : std::nullopt;
    }
    // The camera that records under the id at the source decides: this recorder's own cameras for an
    // empty device, else the cameras of that link whose recordings the remote recorder keeps under the
    // id. A record of no such camera is for the logins that may see every camera alone.
    bool hasCamRights(UString const& device, dvrCameraID camera) override
    {
        // A login that may see the camera of no name (the system, an account-less recorder) sees
        // every camera: no camera needs looking up.
        if (loginHasCamRights(UString()))
            return true;
        dvrCameraID const video = camera.createIdOfType(MediaType::VIDEO, 0);
        for (dvrSharedObject<dvrObject> const& object : directory().cameras()) {
            dvrSharedObject<dvrCamera> const candidate = object.dynamicCast<dvrCamera>();
            if (!candidate || candidate->getRecordSource().getDeviceName() != device)
                continue;
            if (candidate->getRecordID().createIdOfType(MediaType::VIDEO, 0) == video)
                return loginHasCamRights(candidate->getName());
        }
        return loginHasCamRights(UString());
    }
};

} // namespace

FrameReadingServices& clientFrameReading()
{
    static ClientFrameReading reading;
    return reading;
}

} // namespace dvr
