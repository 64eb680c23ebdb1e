// dvrDome: a pan-tilt-zoom head driven over a serial line; dvrDome_impl, the base of the protocols
// with an address and empty defaults; dvr::DomeProtocols, the seam through which a dome is made.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <memory>

// One PTZ dome on a serial line, speaking one protocol. Owned by its camera, which serialises every
// call under its dome lock. Movement values are signed speeds, nominally -100..100 (percent of full
// speed): the sign gives the direction and 0 stops. Nothing is read back from the line, and a write
// the line refuses is ignored.
class dvrDome {
public:
    virtual ~dvrDome() = default;

    // The serial port of the port text (dvr::SerialPort::create), then the protocol of the type key
    // ("pelcop", "pelcod", "panasonic-conventional", "sanyossp", "americandynamics", "jvc"; case
    // counts) on it, with the address set. Null when no port opens or no protocol has the key
    // ("network" among them: such cameras move themselves over the network).
    static std::unique_ptr<dvrDome> create(dvr::UString const& port, int address, dvr::UString const& type);

    virtual void setAddress(int address) = 0;
    virtual int getAddress() const = 0;
    virtual void pan_tilt_zoom(int pan, int tilt, int zoom) = 0;
    // Above 0 opens, below 0 closes, 0 stops.
    virtual void iris(int direction) = 0;
    // Above 0 far, below 0 near, 0 stops.
    virtual void focus(int direction) = 0;
    virtual void storePreset(int preset) = 0;
    virtual void clearPreset(int preset) = 0;
    virtual void gotoPreset(int preset) = 0;
    virtual void flip() = 0;
    virtual void zeroPan() = 0;
    virtual void autoScanStart() = 0;
    virtual void autoScanStop() = 0;
    virtual void reset() = 0;
    virtual void zoneStart(int zone) = 0;
    virtual void zoneEnd(int zone) = 0;
    // Puts one character of on-screen text at the position.
    virtual void setText(int position, char character) = 0;
    virtual void clearText() = 0;
    virtual void zoneScan(bool on) = 0;
    virtual void patternStart() = 0;
    virtual void patternStop() = 0;
    virtual void patternRun() = 0;
    virtual void zoomSpeed(int speed) = 0;
    virtual void focusSpeed(int speed) = 0;
    // A protocol's own command in words ("menu", "onoff", "aux 1 set").
    virtual void special(dvr::UString const& command) = 0;
    // The speeds of the last move as the protocol stored them (not positions).
    virtual int getPan() const = 0;
    virtual int getTilt() const = 0;
    virtual int getZoom() const = 0;
};

// The base of the protocols: the address (-7 until one is set) and an operation that sends nothing
// for everything but pan_tilt_zoom. Same threads as dvrDome.
class dvrDome_impl : public dvrDome {
public:
    void setAddress(int address) override { m_address = address; }
    int getAddress() const override { return m_address; }
    void iris(int) override {}
    void focus(int) override {}
    void storePreset(int) override {}
    void clearPreset(int) override {}
    void gotoPreset(int) override {}
    void flip() override {}
    void zeroPan() override {}
    void autoScanStart() override {}
    void autoScanStop() override {}
    void reset() override {}
    void zoneStart(int) override {}
    void zoneEnd(int) override {}
    void setText(int, char) override {}
    void clearText() override {}
    void zoneScan(bool) override {}
    void patternStart() override {}
    void patternStop() override {}
    void patternRun() override {}
    void zoomSpeed(int) override {}
    void focusSpeed(int) override {}
    void special(dvr::UString const&) override {}
    int getPan() const override { return m_pan; }
    int getTilt() const override { return m_tilt; }
    int getZoom() const override { return m_zoom; }

    // Applies the address; the port text is not used.
    virtual void open(dvr::UString const& port, int address);
    virtual void close() {}

protected:
    int m_pan = 0;
    int m_tilt = 0;
    int m_zoom = 0;

private:
    int m_address = -7;
};

namespace dvr {

// How dvrDome::create makes a dome. Without an installed implementation the serial protocols of this
// folder answer (standIn); camera tests install a fake. Any thread.
class DomeProtocols {
public:
    static constexpr char serviceName[] = "dome protocols";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // The serial dome protocols.
    static DomeProtocols& standIn();

    // The dome of the type key on the port text at the address; null when the port cannot be opened
    // or no protocol has the type key.
    virtual std::unique_ptr<dvrDome> make(UString const& port, int address, UString const& type) = 0;

protected:
    ~DomeProtocols() = default;
};

} // namespace dvr
