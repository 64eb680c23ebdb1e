// dvrCamera_onvif: the camera driver for network cameras that speak ONVIF, type key "onvif": its
// stream comes over RTSP, everything else through SOAP requests its worker thread sends.
#pragma once

#include "cameras/camera_rtsp.h"
#include "cameras/onvif_exchange.h"
#include "cameras/onvif_profile.h"
#include "devices/digital_io.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class dvrONVIFThread;
class onvifRequest;

// An RTSP camera whose stream path and port are found over ONVIF rather than typed in. Configured
// with host, HTTP port, user and password, it runs on its worker thread (dvrONVIFThread, started by
// startCapture, joined by stopCapture) the discovery of the camera's clock, services, media profiles
// (H.264 first), stream address, encoder options, PTZ, relays, analytics and presets, and then serves
// relay switching, PTZ and encoder changes; with "io_enabled" the worker keeps a pull-point event
// thread that turns the camera's notifications into digital inputs and detector settings.
//
// The login never enters a URL: the service addresses name only host and port, the HTTP layer gets
// the login through its options (a challenge is answered, Digest when offered) and every request
// carries a WS-Security digest of the password.
//
// Owned through shared handles by the device list. Threads: commands, setting notifications and
// digital I/O calls arrive on any thread; the receive thread asks doGetRTSPURI; the worker and event
// threads write the discovered state. That state (profiles, encoder records, relay and input counts
// and tokens, input bits, preset tokens, the worker pointer) is guarded by one camera lock, never held
// while a setting is written or a request is posted. Lock order: camera lock, then the worker's queue
// lock.
class dvrCamera_onvif : public dvrCamera_RTSP, public dvr::DigitalIO {
public:
    static constexpr unsigned maxPresets = 100;
    // Motion value of a frame while the camera reports motion: every one of the 1584 cells at 255.
    static constexpr int externalMotionValue = 1584 * 255;

    dvrCamera_onvif();
    ~dvrCamera_onvif() override;

    dvr::UString getType() const override;

    // Not a "network" dome: the RTSP camera's handling. Otherwise "ptz" (after storing its three
    // amounts in "ptz_pan", "ptz_tilt", "ptz_zoom") and "quickpan" need "c_ptz", "preset" needs
    // "c_preset"; with the right the command is queued on the worker thread. False for other verbs,
    // without the right and without a worker thread.
    bool doDomeCommand(dvrCommand const& command) override;
    // Waits, polling every 20 ms, until discovery has written the stream path and port, then the RTSP
    // camera's address; empty when the checker asks to stop first.
    wxString doGetRTSPURI(dvrAbortChecker* checker) override;
    // Preset token settings into the preset map (saved only while not empty), "onvif_apply" to the
    // worker thread, "nostream" restarts capture; then the RTSP camera's handling.
    void handleCommand(dvrCommand const& command) override;
    using dvrCamera_RTSP::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    unsigned numDIOInputs() const override;
    unsigned numDIOOutputs() const override;
    // Queues SetRelayOutputState for a known relay on the worker thread; nothing otherwise.
    void writeDIOOutput(unsigned index, bool on) override;
    // Bit index modulo 32 of the input states.
    bool readDIOInput(unsigned index) override;

    // "io_enabled" and "onvif_cellmotiondetection" both on.
    bool hasExternalMotionDetection() const override;
    // The camera's motion report as a full or empty motion buffer; externalMotionValue or 0.
    int externalMotionDetect() override;

    // Hooks of drivers built on this one: after each successful discovery, and once per service pass.
    virtual void onOnvifReady() {}
    virtual void onNotify() {}

    // The worker's part of the camera.
    std::optional<dvr::UString> getPresetToken(unsigned slot) const;
    void replacePresetTokens(std::map<unsigned, dvr::UString> tokens);
    dvr::UString mediaProfileToken() const;
    // Clears the ready flag and the clock offset before a discovery attempt; true.
    bool initializeOnvif();
    bool isOnvifReady() const { return m_onvifReady.load(); }
    int clockOffset() const { return m_clockOffset.load(); }
    // Hands the request to the worker thread, which posts it to the address; dropped without one.
    void queueRequest(std::unique_ptr<onvifRequest> request, dvr::UString const& serviceAddress);
    // The plain login of the settings, unscrambled just now.
    onvif::Login login() const;
    // The WS-Security token of the login and clock offset into the request.
    void sign(onvifRequest& request) const;
    void signNoHeaders(onvifRequest& request) const;
    // Posts the request to the expanded service template (see onvif::post).
    bool postTo(onvifRequest& request, char const* serviceTemplate, dvrAbortChecker* checker);
    bool postToAddress(onvifRequest& request, dvr::UString const& address, dvrAbortChecker* checker);
    // Sets or clears one input bit (0..31); other numbers change nothing.
    void setInputState(int bit, bool active);
    std::vector<OnvifProfile> profilesCopy() const;
    std::vector<dvr::UString> relayTokensCopy() const;

    // The camera's UTC clock minus the recorder's (s) from the texts of the camera's second,
    // minute, hour, day, month and year, the recorder's clock being recorderSeconds since 1970: 0 when
    // a text is empty or the month lies outside 1 to 12. Any year counts, since a camera whose clock
    // is far off (a reset clock in 1969 or 2000, say) accepts only requests stamped with its own
    // time; the difference is held within an int's range (about 68 years either way).
    static int clockOffsetOf(std::array<dvr::UString, 6> const& texts, std::int64_t recorderSeconds);

    // Discovery and encoder steps, run on the worker thread with it as abort checker (may be null).
    bool getOnvifDateTime(dvrAbortChecker* thread);
    bool getOnvifCapabilities(dvrAbortChecker* thread);
    bool getOnvifProfiles(dvrAbortChecker* thread);
    dvr::UString getOnvifRTSPUriForProfile(dvrAbortChecker* thread, dvr::UString const& profileToken);
    // True when the main profile's stream address was stored; an empty or missing address for it
    // fails the attempt, so the worker retries 5 s later instead of streaming from a wrong path.
    bool getOnvifRTSPUri(dvrAbortChecker* thread);
    bool getOnvifEncoderOptionsForProfile(dvrAbortChecker* thread);
    bool setOnvifEncoderOptions(dvrAbortChecker* thread);
    bool updateOnvifEncoderSettings(dvrAbortChecker* thread);
    void getOnvifPTZConfiguration(dvrAbortChecker* thread);
    bool getOnvifIOConfiguration(dvrAbortChecker* thread);
    void getOnvifAnalyticsConfiguration(dvrAbortChecker* thread);

protected:
    // The RTP capture (unless "nostream" is 1), then the worker thread.
    bool startCapture() override;
    // The worker thread is stopped and joined, then the RTP capture stops.
    void stopCapture() override;

private:
    void declareSettings();
    void addServiceTemplates();
    // The record of the codec named by the first word, or none.
    std::optional<OnvifEncoderSettings> encoderFor(dvr::UString const& codecWord, bool exact) const;
    void takePresetTokenSetting(dvrCommand const& command);

    mutable std::recursive_mutex m_onvifLock;
    std::vector<OnvifProfile> m_profiles;            // guarded by m_onvifLock
    std::vector<dvr::UString> m_profileTokens;       // guarded by m_onvifLock
    std::map<unsigned, dvr::UString> m_presetTokens; // guarded by m_onvifLock
    OnvifEncoderSettings m_jpegEncoder;              // guarded by m_onvifLock
    OnvifEncoderSettings m_h264Encoder;              // guarded by m_onvifLock
    OnvifEncoderSettings m_mpeg4Encoder;             // guarded by m_onvifLock
    std::unique_ptr<dvrONVIFThread> m_worker;        // guarded by m_onvifLock
    unsigned m_relayCount = 0;                       // guarded by m_onvifLock
    unsigned m_inputCount = 0;                       // guarded by m_onvifLock
    std::uint32_t m_inputStates = 0;                 // guarded by m_onvifLock
    std::vector<dvr::UString> m_relayTokens;         // guarded by m_onvifLock
    std::atomic<bool> m_onvifReady = false;
    std::atomic<int> m_clockOffset = 0; // s, camera UTC minus recorder UTC
};

// The device creator of the "onvif" type; neither argument is consulted.
dvrDevice* createONVIFCamera(char const* typeKey, void* userData);
