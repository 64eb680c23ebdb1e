// The Sanyo frames.
#include "serial/dome_sanyo.h"

#include "serial/serial_port.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// 8 |v| / 100, at most 7.
int sanyoSpeed(int value)
{
    // Values are not clamped before this, so the limit also covers those beyond 100: 12 gives 0,
    // 13 gives 1, 50 gives 4, and 100 gives 8, cut to 7.
    return std::min(8 * std::abs(value) / 100, 7);
}

} // namespace

void dvrDome_Sanyo::sendCommand(int length)
{
    if (m_port == nullptr)
        return;
    // Keeps the copy below inside both m_payload and the frame, which has room for exactly four
    // header bytes and a full payload.
    length = std::clamp(length, 0, static_cast<int>(sizeof m_payload));
    unsigned char frame[4 + sizeof m_payload] = {0xF5, 0x01, 0xF4, static_cast<unsigned char>(getAddress() & 0xFF)};
    std::memcpy(frame + 4, m_payload, static_cast<std::size_t>(length));
    m_port->sendData(frame, static_cast<unsigned>(4 + length));
}

void dvrDome_Sanyo::pan_tilt_zoom(int pan, int tilt, int zoom)
{
    // Pan supplies 1 or 2 and tilt adds 4 or 8, so each pair has its own sum: pan 50 with tilt
    // -100 gives 0x05.
    unsigned char direction = pan > 0 ? 0x01 : pan < 0 ? 0x02 : 0x00;
    if (tilt < 0)
        direction += 0x04;
    else if (tilt > 0)
        direction += 0x08;
    int speed = sanyoSpeed(pan) | (sanyoSpeed(tilt) << 3);
    if (zoom < 0)
        speed |= 0x20;
    else if (zoom > 0)
        speed |= 0x40;
    // m_payload is shared by all commands; each one writes every byte it sends, so leftovers of a
    // longer command stay behind.
    m_payload[0] = 0x25;
    m_payload[1] = direction;
    m_payload[2] = static_cast<unsigned char>(speed);
    m_payload[3] = 0x0A;
    sendCommand(4);
}

void dvrDome_Sanyo::iris(int direction)
{
    m_payload[0] = direction > 0 ? 0x14 : 0x15;
    m_payload[1] = 0x0A;
    sendCommand(2);
}

void dvrDome_Sanyo::focus(int direction)
{
    m_payload[0] = direction > 0 ? 0x24 : 0x23;
    m_payload[1] = 0x0A;
    sendCommand(2);
}

void dvrDome_Sanyo::storePreset(int preset)
{
    m_payload[0] = 0x26;
    m_payload[1] = 0x0A;
    // Numbers are not range-checked: 257 is sent as 1.
    m_payload[2] = static_cast<unsigned char>(preset & 0xFF);
    m_payload[3] = 0x0A;
    sendCommand(4);
}

void dvrDome_Sanyo::gotoPreset(int preset)
{
    m_payload[0] = 0xB8;
    m_payload[1] = 0x0A;
    m_payload[2] = static_cast<unsigned char>(preset & 0xFF);
    m_payload[3] = 0x0A;
    sendCommand(4);
}
