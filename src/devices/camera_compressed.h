// dvrCamera_compressed: the camera whose frames arrive encoded and are decoded on demand, with its one
// decoder and the choice to decode keyframes only.
#pragma once

#include "codecs/codec.h"
#include "devices/camera.h"
#include "objects/setting_cache.h"
#include "runtime/mutex.h"
#include "tools/log_throttle.h"

#include <atomic>
#include <memory>
#include <string>

// The base of the stream cameras, the camera of a remote recorder and the playback camera. It keeps
// one decoder for one codec and frame size, made on first use and made anew when the codec or size of
// the frames changes, after the global setting "directdecoding" changed (which decides how new
// decoders decode) and when a subclass asks for it. It declares "skippframes" (advanced and hidden):
// 0 decode every frame, 1 keyframes only, 2 keyframes only until motion is seen.
//
// Threads: decoding runs on the capture thread; status queries on any thread. The decoder lock is a
// re-entrant read/write lock: decoding and queries read, making and dropping the decoder write. Lock
// order: the decoder lock before a frame ring's lock. Settings notifications may come from any
// thread and only mark the decoder for renewal.
class dvrCamera_compressed : public dvrCamera {
public:
    // The constructor of a concrete subclass names dvrObject(core) itself (virtual base).
    dvrCamera_compressed(dvrCore* core, dvrDevice* device);
    // Stops observing, then drops the decoder.
    ~dvrCamera_compressed() override;

    // Whether predicted frames may be passed over now: 0 while any focus request is held (someone
    // wants every frame), else the value of "skippframes".
    virtual int skipPFrames() const;

    // Makes sure a decoder for type, width and height exists and leaves the decoder lock held for
    // reading in locker (which must hold nothing), so the caller decodes with the answer until it
    // releases the locker; with a null locker the lock ends with the call. Answers the decoder, or
    // null when none can be made for the type (the caller then treats the frame as not decoded).
    // The decoder answers isInitialized false when its init failed.
    dvrCodec* initDecoderIfNecessary(dvrCodec::Type type, unsigned width, unsigned height, dvrMutexLocker* locker);
    // Drops the decoder; the next use makes a new one.
    void deinitDecoder();
    // Makes the next initDecoderIfNecessary make a new decoder even for the same codec and size.
    void resetDecoder() { m_resetDecoder = true; }

    // The notification form with data: after the camera's own handling, a change of the global setting
    // "directdecoding" marks the decoder for renewal.
    using dvrCamera::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

protected:
    // Observes the global settings (when there are any) for setting changes, then the base's init.
    bool doInit() override;
    // The decoder's four-character identifier ("H264") read under the decoder lock; empty without one.
    std::string getDecoderIdentifier() const override;
    // For warnings about what the camera sends, which it can repeat with every frame. Any thread.
    dvrLogThrottle& inputLog() { return m_inputLog; }

private:
    void declareDecodingSettings();

    mutable dvrMutex m_decoderMutex{true};
    // The warnings about what the camera sends (its decoders' among them, kept across renewed
    // decoders): one line of a kind a minute however many frames fail. Before the decoder, which it
    // outlives.
    dvrLogThrottle m_inputLog;
    std::unique_ptr<dvrCodec> m_decoder; // guarded by m_decoderMutex
    unsigned m_decoderWidth = 0;         // guarded by m_decoderMutex
    unsigned m_decoderHeight = 0;        // guarded by m_decoderMutex
    // Set from any thread, taken by the thread that makes the next decoder.
    std::atomic<bool> m_resetDecoder = false;
    // The global settings observed since doInit; null before.
    std::atomic<dvrNotifier*> m_globalSettings = nullptr;
    // "skippframes", which every frame asks.
    dvrSettingCache m_decodingSettings{*getSettingSet(), {{"skippframes", 0}}};
};
