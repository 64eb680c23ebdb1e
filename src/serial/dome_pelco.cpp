// The Pelco-D and Pelco-P frames.
#include "serial/dome_pelco.h"

#include "serial/serial_port.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns dome operations into Pelco frames. Each operation reduces its request to two command bytes
// and two data bytes and passes them to sendCommand, which picks the layout by m_dialect, adds
// address and check byte and writes the frame to m_port. The command bits for iris and focus
// depend on the dialect; the other operations use the same four bytes for both. pan_tilt_zoom also
// stores its clamped values, and special parses a text command into the same four bytes.
unsigned char pelcoByte(int value)
{
    return static_cast<unsigned char>(value & 0xFF);
}

// Speed byte of a clamped value: |v| * 63 / 100, truncated.
unsigned char pelcoSpeed(int value)
{
    // Multiplies before dividing, as 50 / 100 would already be 0: 50 gives 3150 / 100 = 31, 100
    // gives 63, and 1 gives 0.
    return static_cast<unsigned char>(std::abs(value) * 63 / 100);
}

} // namespace

void dvrDome_Pelco::sendCommand(unsigned char command1, unsigned char command2, unsigned char data1,
                                unsigned char data2)
{
    if (m_port == nullptr)
        return;
    unsigned char const address = pelcoByte(getAddress());
    if (m_dialect == 'D') {
        unsigned char frame[7] = {0xFF, address, command1, command2, data1, data2, 0};
        // The leading 0xFF is left out and the sum keeps its low 8 bits. Address 1 with pan 100
        // alone gives 01 + 00 + 02 + 3F + 00 = 0x42.
        frame[6] = pelcoByte(frame[1] + frame[2] + frame[3] + frame[4] + frame[5]);
        m_port->sendData(frame, sizeof frame);
    } else if (m_dialect == 'P') {
        // Address 0 stays 0 instead of wrapping to 255, so addresses 0 and 1 send the same byte.
        unsigned char frame[8] = {
            0xA0, static_cast<unsigned char>(address == 0 ? 0 : address - 1), command1, command2, data1, data2, 0xAF,
            0};
        // Relies on frame[7] starting as 0. Address 1 with pan 100 alone gives A0 ^ 00 ^ 00 ^ 02 ^
        // 3F ^ 00 ^ AF = 0x32.
        for (int i = 0; i < 7; ++i)
            frame[7] ^= frame[i];
        m_port->sendData(frame, sizeof frame);
    }
}

void dvrDome_Pelco::pan_tilt_zoom(int pan, int tilt, int zoom)
{
    // Clamping comes before scaling: an unclamped 200 would become speed 126, above the limit of
    // 63.
    m_pan = std::clamp(pan, -100, 100);
    m_tilt = std::clamp(tilt, -100, 100);
    m_zoom = std::clamp(zoom, -100, 100);
    // One byte carries all three directions, so a single frame sets the whole movement: pan 50
    // with tilt -100 gives 0x02 | 0x08 = 0x0A and speeds 31 and 63. Zoom contributes its sign
    // alone, and three zeros send four zero bytes.
    unsigned char bits = 0;
    if (m_pan > 0)
        bits |= 0x02;
    else if (m_pan < 0)
        bits |= 0x04;
    if (m_tilt > 0)
        bits |= 0x10;
    else if (m_tilt < 0)
        bits |= 0x08;
    if (m_zoom > 0)
        bits |= 0x20;
    else if (m_zoom < 0)
        bits |= 0x40;
    sendCommand(0x00, bits, pelcoSpeed(m_pan), pelcoSpeed(m_tilt));
}

void dvrDome_Pelco::iris(int direction)
{
    bool const d = m_dialect == 'D';
    unsigned char const command1 = direction > 0 ? (d ? 0x02 : 0x04) : direction < 0 ? (d ? 0x04 : 0x08) : 0x00;
    sendCommand(command1, 0x00, 0, 0);
}

void dvrDome_Pelco::focus(int direction)
{
    // In 'D' the two directions sit in different command bytes, in 'P' both are in the first.
    if (m_dialect == 'D')
        sendCommand(direction < 0 ? 0x01 : 0x00, direction > 0 ? 0x80 : 0x00, 0, 0);
    else
        sendCommand(direction > 0 ? 0x01 : direction < 0 ? 0x02 : 0x00, 0x00, 0, 0);
}

void dvrDome_Pelco::storePreset(int preset)
{
    // Without the range test pelcoByte would turn 257 into 1 and overwrite preset 1.
    if (preset >= 1 && preset <= 255)
        sendCommand(0x00, 0x03, 0, pelcoByte(preset));
}

void dvrDome_Pelco::clearPreset(int preset)
{
    if (preset >= 1 && preset <= 255)
        sendCommand(0x00, 0x05, 0, pelcoByte(preset));
}

void dvrDome_Pelco::gotoPreset(int preset)
{
    sendCommand(0x00, 0x07, 0, pelcoByte(preset));
}

void dvrDome_Pelco::flip()
{
    gotoPreset(33);
}

void dvrDome_Pelco::zeroPan()
{
    gotoPreset(34);
}

void dvrDome_Pelco::autoScanStart()
{
    sendCommand(0x00, 0x09, 0, 0);
}

void dvrDome_Pelco::autoScanStop()
{
    sendCommand(0x00, 0x0B, 0, 0);
}

void dvrDome_Pelco::reset()
{
    sendCommand(0x00, 0x0F, 0, 0);
}

void dvrDome_Pelco::zoneStart(int zone)
{
    sendCommand(0x00, 0x11, 0, pelcoByte(zone));
}

void dvrDome_Pelco::zoneEnd(int zone)
{
    sendCommand(0x00, 0x13, 0, pelcoByte(zone));
}

void dvrDome_Pelco::setText(int position, char character)
{
    sendCommand(0x00, 0x15, pelcoByte(position), static_cast<unsigned char>(character));
}

void dvrDome_Pelco::clearText()
{
    sendCommand(0x00, 0x17, 0, 0);
}

void dvrDome_Pelco::zoneScan(bool on)
{
    sendCommand(0x00, on ? 0x1B : 0x1D, 0, 0);
}

void dvrDome_Pelco::patternStart()
{
    sendCommand(0x00, 0x1F, 0, 0);
}

void dvrDome_Pelco::patternStop()
{
    sendCommand(0x00, 0x21, 0, 0);
}

void dvrDome_Pelco::patternRun()
{
    sendCommand(0x00, 0x23, 0, 0);
}

void dvrDome_Pelco::zoomSpeed(int speed)
{
    sendCommand(0x00, 0x25, 0, pelcoByte(speed));
}

void dvrDome_Pelco::focusSpeed(int speed)
{
    sendCommand(0x00, 0x27, 0, pelcoByte(speed));
}

void dvrDome_Pelco::special(dvr::UString const& command)
{
    std::string const text = command.getUTF8();
    if (text == "menu" || text == "onoff") {
        unsigned char const command1 = text == "menu" ? 0x40 : 0x08;
        sendCommand(command1, 0, 0, 0);
        sendCommand(command1, 0, 0, 0);
        return;
    }
    // Matches at position 0 only, and the space belongs to the prefix, so "aux" alone ends here.
    if (text.rfind("aux ", 0) != 0)
        return;
    std::vector<std::string> words;
    std::size_t start = 0;
    // Splits at every single space without merging them: a doubled space yields an empty word,
    // which the number test below refuses.
    for (std::size_t space = text.find(' ');; space = text.find(' ', start)) {
        words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    if (words.size() < 3)
        return;
    char* end = nullptr;
    long const number = std::strtol(words[1].c_str(), &end, 10);
    // Refuses a word without digits and one with trailing characters such as "3x"; what passes
    // fits the byte cast.
    if (end == words[1].c_str() || *end != '\0' || number < 1 || number > 8)
        return;
    // These are the command bytes of autoScanStart and autoScanStop; the number in the last data
    // byte, 0 there, tells them apart. Words after the third are ignored.
    if (words[2] == "set")
        sendCommand(0x00, 0x09, 0, static_cast<unsigned char>(number));
    else if (words[2] == "clear")
        sendCommand(0x00, 0x0B, 0, static_cast<unsigned char>(number));
}
