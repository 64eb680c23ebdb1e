// dvr::CapturingDevice: the capture decision and the broken state that every device and camera shares.
#pragma once

#include "objects/object.h"
#include "runtime/recursive_critical_section.h"
#include "runtime/request_handler.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>

class dvrDevice;
template <typename T> class PeripheralFactory;

namespace dvr {

// The value of capture and stop requests: they carry nothing.
struct DummyRequestParameter {};

// Decides whether the object captures now. Any number of parties hold capture requests
// (requestCapture) and stop requests (requestCaptureStop, and the process-wide requestGlobalCaptureStop);
// the object captures exactly while it is initialised, no stop request of its own or of the process
// lives, and at least one capture request lives. startCapture and stopCapture are called when that
// answer changes, synchronously on the thread that took or dropped the request that changed it, and
// nowhere else. No notification is raised: whoever needs to know asks isCapturing.
//
// It also keeps the object's broken state: the live broken reasons on m_brokenRequestHandler, each
// with an optional text; their distinct texts, sorted by bytes and joined by "\n", are mirrored into
// the read-only setting "brokeninfo" when the object declared it (addBrokenInfoSetting).
//
// Life: construct (not initialised, broken without a text), init, take and drop requests at any time,
// deinit before the object goes. Every concrete class calls deinit() in its destructor, so capture
// stops while the derived object still exists; this destructor never calls stopCapture.
//
// dvrObject is a virtual base, so a network camera that is its own device has one capture state.
// Threads: any. A decision holds m_capturingCritSect (recursive) across the derived call, so a
// startCapture that takes or drops a request on the same object re-enters, finds the flag already
// changed and calls nothing. The request handlers' locks are never held while the section is, nor
// the other way round.
class CapturingDevice : public virtual dvrObject {
public:
    CapturingDevice();
    // Disconnects the decision from the request handlers (waiting for deliveries in flight), then lets
    // the handlers go: handles still held elsewhere become inactive.
    ~CapturingDevice() override;

    // A new capture request; it lasts while any copy of the handle lives.
    RequestHandle requestCapture();
    // A new stop request on this object; it wins over every capture request while it lives.
    RequestHandle requestCaptureStop();
    // A process-wide stop request: while any lives, no object captures. Start-up, shut-down and
    // "quit" take one. Any thread.
    static RequestHandle requestGlobalCaptureStop();
    // The number of process-wide stop requests alive now.
    static unsigned globalCaptureHolds();

    // Runs doInit; when it succeeds the object becomes initialised, its reason without text ends and
    // a capture decision follows. False, nothing changed, when doInit fails. Not guarded against a
    // second call: an initialised object runs doInit again and decides again.
    bool init();
    // Makes the object deinitialised (from any state), registers a new broken reason without text,
    // decides (which stops capture when it runs), then runs deinitialise. Requests that others hold
    // stay registered and count again after a later successful init.
    void deinit();

    // Read without locking: may lag a decision in progress on another thread.
    bool isCapturing() const { return m_capturing.load(); }
    // While at least one broken reason lives, reasons without text included.
    bool isBroken() const;
    bool initialized() const { return m_initState.load() == InitState::Initialized; }

    // The registry record of the device type behind the object: for a camera on a device, its
    // device's record; otherwise the record of the object's own type key. Null when none is
    // registered. Main thread (it reads the device type registry).
    virtual PeripheralFactory<dvrDevice> const* getDeviceType() const;

protected:
    // The object's own initialisation; false keeps the object not initialised. The base succeeds.
    virtual bool doInit() { return true; }
    // Begins capturing; false when capture did not start (the object is then not capturing and the
    // next decision tries again). The base has nothing to start and succeeds.
    virtual bool startCapture() { return true; }
    // Stops capturing. The base has nothing to stop.
    virtual void stopCapture() {}
    // The object's own work at deinit, after capture has stopped; must not fail.
    virtual void deinitialise() {}

    // Declares "brokeninfo" (read-only text, not saved, visible only while not empty). Called from
    // the constructor of objects whose broken reasons are shown.
    void addBrokenInfoSetting();

    // The capture decision: false from setCapturing when a start failed, else true.
    bool refreshCapturing();
    // Starts or stops capture when the flag differs from on; see the class comment.
    bool setCapturing(bool on);
    // Mirrors the texts of the live broken reasons into "brokeninfo" when the set has it.
    void handleBrokenSignal();

private:
    enum class InitState : std::int32_t { NotInitialized = 0, Initialized = 1, Deinitialized = 2 };

    void onRequestsChanged() { refreshCapturing(); }

    std::atomic<bool> m_capturing = false;
    dvrRecursiveCriticalSection m_capturingCritSect;
    std::atomic<InitState> m_initState = InitState::NotInitialized;
    MemberSlot<CapturingDevice> m_refreshSlot{this, &CapturingDevice::onRequestsChanged};
    RequestHandler<DummyRequestParameter> m_stopCaptureRequestHandler;
    RequestHandler<DummyRequestParameter> m_captureRequestHandler;
    // A broken reason without text while the object is not initialised; empty while it is.
    RequestHandle m_notInitializedRequest;
    MemberSlot<CapturingDevice> m_brokenSlot{this, &CapturingDevice::handleBrokenSignal};

protected:
    // The live broken reasons. A derived class reports one with request(new UString(text)), or
    // request(nullptr) for a reason without text, and holds the handle while the reason applies; the
    // handler owns the text. Declared last so that it goes first.
    RequestHandler<UString> m_brokenRequestHandler;
};

} // namespace dvr
