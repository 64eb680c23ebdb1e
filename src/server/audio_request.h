// The "getaudio" request: streams the live sound of one camera to a client.
#pragma once

#include "runtime/weak_shared_object.h"
#include "server/server_request.h"

#include <memory>
#include <mutex>
#include <string>

class dvrCamera;
namespace audio {
class Microphone;
}

// "getaudio camname=<name>": the whole text is a parameter string whose "camname" names the camera.
// Sent with a repeat interval; every run answers once. The answer carries the samples that arrived
// since the previous run: a header text padded with spaces to a fixed width, a NUL byte, then the
// sample bytes, oldest first. The header is the parameter string of codec ("PCM6", "MLAW" or "ALAW"),
// datalen (sample bytes after the NUL), resolution (bytes per sample), samplerate (the camera's
// "audiosamplingfreq") and timestamp (capture time of the first sample, ms since 1970); its width is
// that of the same string with the largest 64-bit timestamp, so a real time always leaves at least one
// space before the NUL. A run with no new samples, without the right "c_live" or the right to the
// camera, or without a camera of that name answers with a response of length 0.
//
// The request keeps its own ring of 16000 samples (2 s at 8000 samples per second) fed by the
// camera's audio signal, so that every listener gets every sample; what a slow client lets overflow
// is lost. The request joins the camera when it is made; when the camera goes, the next run looks it
// up by name again and starts a fresh ring.
//
// Threads: made on the connection's receiver thread; the camera's capture thread feeds the ring
// (which guards itself), runs read it on scheduler workers; m_lock guards the camera handle.
class dvrServerRequest_getaudio : public dvrServerRequest {
public:
    // Samples the request's ring holds.
    static constexpr unsigned ringSamples = 16000;

    dvrServerRequest_getaudio(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_getaudio() override;

    void process() override;

    std::string const& cameraName() const { return m_cameraName; }

private:
    // The camera, found again (with a fresh ring) when the one listened to has gone; empty when there
    // is no camera of that name.
    dvrSharedObject<dvrCamera> listenedCamera();

    std::string m_cameraName;
    std::mutex m_lock;
    dvrWeakSharedObject<dvrCamera> m_camera; // guarded by m_lock
    std::unique_ptr<audio::Microphone> m_ring; // the constructor and runs only
};
