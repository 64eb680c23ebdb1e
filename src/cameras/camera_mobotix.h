// dvrCamera_mobotix: the Mobotix network camera (type key "mobotix"), recorded from its HTTP live
// stream in MxPEG or MJPEG form, with the A-law audio it interleaves fed to the camera's microphones.
#pragma once

#include "cameras/camera_mjpeg.h"
#include "cameras/streamed_device.h"
#include "devices/device.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class dvrCommand;

// The stream "http://<mobotix_server>[:<mobotix_port>]/control/faststream.jpg?fps=0&stream=" with
// "MxPEG" (frames recorded as MxPG) or "full" (MJPG), chosen by "mobotix_stream" at each start of
// capture; the login ("mobotix_username", "mobotix_password") is given to the transfer apart from the
// URL. Audio segments (dvrMobotixSegment) between the pictures go to the camera's audio signal: the
// first after each opening of the stream is stamped with the recording microphone's index of now,
// each next one follows on from the last, and a position more than a second off now starts again
// from now.
//
// Threads as dvrCamera_mjpeg. The audio position is used by processPacket on the capture thread and
// reset by startStreamUrl; the MJPEG camera runs both under its open lock, so they never overlap.
class dvrCamera_mobotix : public dvrDevice, public dvrCamera_mjpeg, public dvrStreamedDevice {
public:
    // How far (ms) the audio position may drift from now before it starts again from now.
    static constexpr std::int64_t audioDriftMs = 1000;

    dvrCamera_mobotix();
    ~dvrCamera_mobotix() override;

    // Empty when "mobotix_server" is empty.
    dvr::UString getURL(dvrObject* camera) override;
    dvr::UString getSetupURL(dvrObject* camera) override;
    dvr::UString getPath(dvrObject* camera) override;
    dvr::UString getUser(dvrObject* camera) override;
    dvr::UString getPassword(dvrObject* camera) override;

    // 262144 A-law samples at 8000 per second.
    std::unique_ptr<audio::Microphone> createMicrophone() const override;
    PeripheralFactory<dvrDevice> const* getDeviceType() const override;
    // MXPG or MJPG while capturing, UNKNOWN_CODEC before the first start and after each stop.
    dvrCodec::Type getDecoderType() const override;
    void handleCommand(dvrCommand const& command) override;
    dvr::UString getType() const override;

    // Forgets the audio position, then opens the stream.
    using dvrCamera_mjpeg::startStreamUrl;
    void startStreamUrl() override;

protected:
    // Takes the codec from "mobotix_stream" before the stream opens.
    bool startCapture() override;
    void stopCapture() override;
    // Audio segments here, pictures in the MJPEG camera.
    dvrPacketResult processPacket(unsigned char* data, std::uint32_t length) override;

private:
    std::atomic<dvrCodec::Type> m_decoderType{dvrCodec::UNKNOWN_CODEC};
    // The index (an audio::SampleIdx) of the next sample; under the MJPEG camera's open lock.
    std::optional<std::int64_t> m_audioPosition;
};

// The device creator of "mobotix"; neither argument is consulted.
dvrDevice* createMobotixCamera(char const* typeKey, void* userData);
