// dvrDome: a pan-tilt-zoom head driven over a serial line, and dvr::DomeProtocols, the drivers that
// build one for a protocol type.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <memory>

// One PTZ dome on a serial line, speaking one protocol. Owned by its camera, which serialises every
// call under its dome lock; a dome is therefore used by one thread at a time. Values are the
// protocol's own units: pan, tilt and zoom are signed speeds (0 stops), presets and text lines are
// numbered from 0 or 1 as the protocol counts.
class dvrDome {
public:
    virtual ~dvrDome() = default;

    // Opens the serial port of that name and builds the dome protocol of the type key ("pelcop",
    // "pelcod", "panasonic-conventional", "sanyossp", "americandynamics" or "jvc") on it with the
    // address, logging "Creating dome of type: %s". Null when the port cannot be opened or no
    // protocol driver knows the type key.
    static std::unique_ptr<dvrDome> create(dvr::UString const& port, int address, dvr::UString const& type);

    virtual void pan_tilt_zoom(int pan, int tilt, int zoom) = 0;
    virtual void iris(int value) = 0;
    virtual void focus(int value) = 0;
    virtual void storePreset(int preset) = 0;
    virtual void gotoPreset(int preset) = 0;
    // Puts one character on the dome's on-screen text at the line.
    virtual void setText(int line, char character) = 0;
    virtual void clearText() = 0;
    virtual void patternStart() = 0;
    virtual void patternStop() = 0;
    virtual void patternRun() = 0;
    // A protocol's own command named by its words ("menu", "onoff", or what a user typed).
    virtual void special(dvr::UString const& text) = 0;
    // The position the dome last reported or was sent to; 0 where the protocol cannot tell.
    virtual int getPan() const = 0;
    virtual int getTilt() const = 0;
    virtual int getZoom() const = 0;
};

namespace dvr {

// The dome protocol drivers: what dvrDome::create asks to build a dome. Installed by start-up once the
// drivers are linked in; tests install a fake. Any thread.
//
// FIXME: the serial dome protocol drivers are not built yet; until they are, the daemon runs without
// this service and no camera gets a serial dome.
class DomeProtocols {
public:
    static constexpr char serviceName[] = "dome protocols";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Knows no protocol: every dome is null.
    static DomeProtocols& standIn();

    // The dome of the type key on the named serial port at the address; null when the port cannot be
    // opened or the type is not one of this driver set's.
    virtual std::unique_ptr<dvrDome> make(UString const& port, int address, UString const& type) = 0;

protected:
    ~DomeProtocols() = default;
};

} // namespace dvr
