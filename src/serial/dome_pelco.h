// dvrDome_Pelco: the Pelco-D and Pelco-P dome protocols.
#pragma once

#include "serial/dome.h"

namespace dvr {
class SerialPort;
}

// One dome speaking Pelco-D ('D': 7-byte frames FF, address, two command and two data bytes, the sum
// of bytes 1 to 5) or Pelco-P ('P': 8-byte frames A0, address less one, the four bytes, AF, the
// exclusive or of bytes 0 to 6). Every operation writes its frame at once with one sendData; another
// dialect character sends nothing. The port is not owned. Same threads as dvrDome.
class dvrDome_Pelco final : public dvrDome_impl {
public:
    dvrDome_Pelco(dvr::SerialPort* port, char dialect) : m_port(port), m_dialect(dialect) {}

    // Speeds clamped to -100..100 and scaled to 0..63; what getPan, getTilt, getZoom report.
    void pan_tilt_zoom(int pan, int tilt, int zoom) override;
    void iris(int direction) override;
    void focus(int direction) override;
    // Presets 1 to 255; others send nothing.
    void storePreset(int preset) override;
    void clearPreset(int preset) override;
    // The low 8 bits of any number.
    void gotoPreset(int preset) override;
    void flip() override;
    void zeroPan() override;
    void autoScanStart() override;
    void autoScanStop() override;
    void reset() override;
    void zoneStart(int zone) override;
    void zoneEnd(int zone) override;
    void setText(int position, char character) override;
    void clearText() override;
    void zoneScan(bool on) override;
    void patternStart() override;
    void patternStop() override;
    void patternRun() override;
    void zoomSpeed(int speed) override;
    void focusSpeed(int speed) override;
    // "menu" and "onoff" (each frame twice), "aux N set" and "aux N clear" for N 1 to 8; any other
    // text sends nothing.
    void special(dvr::UString const& command) override;

    void sendCommand(unsigned char command1, unsigned char command2, unsigned char data1, unsigned char data2);

private:
    dvr::SerialPort* const m_port;
    char const m_dialect;
};
