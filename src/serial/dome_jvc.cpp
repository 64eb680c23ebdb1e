// The JVC frames.
#include "serial/dome_jvc.h"

#include "serial/serial_port.h"

#include <algorithm>
#include <cstdlib>

namespace dvr {

namespace {

// 16 + 16 |v| / 100, at most 31.
unsigned char moveSpeed(int value)
{
    // Multiplying before dividing keeps small speeds from vanishing early: 50 gives 24, 1 gives
    // 16, and 100 would give 32 but is held at 31.
    return static_cast<unsigned char>(std::min(16 + 16 * std::abs(value) / 100, 31));
}

// 4 |v| / 100, at most 3.
unsigned char zoomSpeedOf(int value)
{
    // The steps begin at 25, 50 and 75: a zoom of 24 gives 0, 60 gives 2, and 100 would give 4 but
    // is held at 3.
    return static_cast<unsigned char>(std::min(4 * std::abs(value) / 100, 3));
}

} // namespace

void Dome_JVC::sendCommand(unsigned char category, unsigned char command, std::optional<unsigned char> data)
{
    if (m_port == nullptr)
        return;
    // The array has room for the long form; without data its last byte is filler that the length 6
    // keeps off the line. Presence decides, not value: preset 0 still uses the 0x83 form with
    // seven bytes.
    unsigned char frame[7] = {0xB1,
                              0x01,
                              static_cast<unsigned char>(getAddress() & 0xFF),
                              static_cast<unsigned char>(data ? 0x83 : 0x82),
                              category,
                              command,
                              data.value_or(0)};
    m_port->sendData(frame, data ? 7 : 6);
}

void Dome_JVC::pan(int speed)
{
    if (speed == 0)
        sendCommand(0x45, 0x02, std::nullopt);
    else
        sendCommand(0x45, speed > 0 ? 0x00 : 0x01, moveSpeed(speed));
    // The speed is stored as given, not as the sent step, so pan_tilt_zoom compares like with
    // like. It is stored even when there is no port and nothing was sent.
    m_pan = speed;
}

void Dome_JVC::tilt(int speed)
{
    if (speed == 0)
        sendCommand(0x45, 0x05, std::nullopt);
    else
        sendCommand(0x45, speed > 0 ? 0x03 : 0x04, moveSpeed(speed));
    m_tilt = speed;
}

void Dome_JVC::zoom(int speed)
{
    if (speed == 0)
        sendCommand(0x45, 0x0E, std::nullopt);
    else
        sendCommand(0x45, speed > 0 ? 0x0C : 0x0D, zoomSpeedOf(speed));
    m_zoom = speed;
}

void Dome_JVC::pan_tilt_zoom(int panSpeed, int tiltSpeed, int zoomSpeed)
{
    // All three values start at 0, so zeros on a fresh dome send nothing, whereas a direct pan(0)
    // sends its stop frame every time.
    if (panSpeed != m_pan)
        pan(panSpeed);
    if (tiltSpeed != m_tilt)
        tilt(tiltSpeed);
    if (zoomSpeed != m_zoom)
        zoom(zoomSpeed);
}

void Dome_JVC::iris(int direction)
{
    // There is no comparison with the stored value, so repeating a direction, or the stop, sends
    // the frame again.
    sendCommand(0x45, direction > 0 ? 0x06 : direction < 0 ? 0x07 : 0x08, std::nullopt);
    m_iris = direction;
}

void Dome_JVC::focus(int direction)
{
    sendCommand(0x45, direction > 0 ? 0x09 : direction < 0 ? 0x0A : 0x0B, std::nullopt);
    m_focus = direction;
}

void Dome_JVC::storePreset(int preset)
{
    // The number goes out unshifted, so preset 0 is valid here.
    if (preset >= 0 && preset <= 99)
        sendCommand(0x45, 0x28, static_cast<unsigned char>(preset));
}

void Dome_JVC::gotoPreset(int preset)
{
    // Going to a preset uses category 0x42, unlike the other commands of this class, which use
    // 0x45.
    if (preset >= 0 && preset <= 99)
        sendCommand(0x42, 0x00, static_cast<unsigned char>(preset));
}

void Dome_JVC::special(UString const& command)
{
    // The match is exact and case counts: "Menu" sends nothing.
    if (command.getUTF8() == "menu")
        sendCommand(0x45, 0x29, std::nullopt);
    else if (command.getUTF8() == "select")
        sendCommand(0x45, 0x2A, std::nullopt);
}

} // namespace dvr
