// dvr::Dome_JVC: the JVC dome protocol.
#pragma once

#include "serial/dome.h"

#include <optional>

namespace dvr {

class SerialPort;

// One dome: frames B1 01, the address, 82 and two bytes, or 83 and three bytes with a data byte; no
// checksum. Each frame is written at once with one sendData. The port is not owned. Same threads as
// dvrDome.
class Dome_JVC final : public dvrDome_impl {
public:
    explicit Dome_JVC(SerialPort* port) : m_port(port) {}

    // pan, tilt and zoom, each only when its value differs from the stored one.
    void pan_tilt_zoom(int pan, int tilt, int zoom) override;
    void iris(int direction) override;
    void focus(int direction) override;
    // Presets 0 to 99; others send nothing.
    void storePreset(int preset) override;
    void gotoPreset(int preset) override;
    // "menu" and "select"; any other text sends nothing.
    void special(UString const& command) override;

    void pan(int speed);
    void tilt(int speed);
    void zoom(int speed);

private:
    void sendCommand(unsigned char category, unsigned char command, std::optional<unsigned char> data);

    SerialPort* const m_port;
    int m_focus = 0;
    int m_iris = 0;
};

} // namespace dvr
