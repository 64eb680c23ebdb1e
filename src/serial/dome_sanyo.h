// dvrDome_Sanyo: the Sanyo dome protocol.
#pragma once

#include "serial/dome.h"

namespace dvr {
class SerialPort;
}

// One dome: frames F5 01 F4, the address, then a 2- or 4-byte payload; no checksum. Keeps no movement
// state: every call is sent. The port is not owned. Same threads as dvrDome.
class dvrDome_Sanyo final : public dvrDome_impl {
public:
    explicit dvrDome_Sanyo(dvr::SerialPort* port) : m_port(port) {}

    void pan_tilt_zoom(int pan, int tilt, int zoom) override;
    // 0 sends what a negative value sends: the protocol has no stop for them.
    void iris(int direction) override;
    void focus(int direction) override;
    void storePreset(int preset) override;
    void gotoPreset(int preset) override;
    int getPan() const override { return 0; }
    int getTilt() const override { return 0; }
    int getZoom() const override { return 0; }

private:
    void sendCommand(int length);

    dvr::SerialPort* const m_port;
    unsigned char m_payload[28] = {};
};
