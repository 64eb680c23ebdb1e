// Fuzzes the ONVIF device's reading of requests: any body, with or without a required login, gets
// one of the answers (an envelope that reads back, 400, 401 or 501) over a recorder of two cameras,
// and a UsernameToken's Created text reads as a time or as none.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "onvif/envelope/onvif_envelope.h"
#include "onvifdevice/onvif_responder.h"
#include "onvifdevice/onvif_token_check.h"
#include "onvifdevice/tests/onvif_fake_recorder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class NoLogin final : public dvr::ONVIFHttpLogin {
public:
    dvrSharedObject<dvrUser> httpUser() override { return {}; }
    bool hasAuthorization() override { return false; }
    std::string peer() override { return "127.0.0.1"; }
    void const* connection() override { return this; }
};

struct Recorder {
    Recorder()
    {
        recorder.cameraList = {onviftest::camera("cam1", true), onviftest::camera("cam2")};
        recorder.recorderInfo.httpServer = true;
        recorder.recorderInfo.httpPort = 80;
        recorder.recorderInfo.rtspServer = true;
        recorder.recorderInfo.rtspPort = 554;
        recorder.rights = {"c_ptz", "c_preset"};
        recorder.users["anna"] = {dvrSharedObject<dvrUser>(new dvrUser(nullptr)), "secret"};
        cameras.list = {{dvr::US("cam1"), true}};
    }

    onviftest::FakeRecorder recorder;
    onviftest::FakeEventCameras cameras;
    dvr::ONVIFResponder responder{recorder, cameras, dvr::US("127.0.0.1")};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static Recorder* const recorder = new Recorder();
    bool const required = (data[0] & 1) != 0;
    std::string const body(reinterpret_cast<char const*>(data) + 1, size - 1);
    NoLogin login;
    dvr::ONVIFAnswer const answer = recorder->responder.answer(body, login, required);
    if (answer.kind == dvr::ONVIFAnswer::Envelope)
        FUZZ_CHECK(ONVIFEnvelope::parse(dvr::UString::fromUTF8(answer.text)) != nullptr);
    // Pull points and PTZ stops made by the inputs stay bounded.
    FUZZ_CHECK(recorder->responder.events().subscriptions() <= dvr::ONVIFEventAnswers::sc_maxSubscriptions);
    FUZZ_CHECK(recorder->responder.moveTimeouts().pending() <= 2);

    if (std::optional<std::int64_t> const created = dvr::ONVIFTokenCheck::createdSeconds(dvr::UString::fromUTF8(body)))
        FUZZ_CHECK(*created >= 0);
    return 0;
}
