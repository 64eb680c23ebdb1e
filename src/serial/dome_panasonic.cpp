// The conventional Panasonic frames and the resender of running movements.
#include "serial/dome_panasonic.h"

#include "objects/core_services.h"
#include "runtime/task_scheduler.h"
#include "serial/serial_port.h"

#include <algorithm>
#include <cstdio>

namespace dvr {

namespace {

// The direction character of the signs of a and b.
char directionOf(int a, int b)
{
    // Rows follow the sign of a and columns that of b, in the order negative, zero, positive: (10,
    // 0) gives 'C' and (0, 0) gives '4'.
    static constexpr char s_table[3][3] = {{'9', '8', 'F'}, {'A', '4', 'E'}, {'B', 'C', 'D'}};
    auto const index = [](int value) { return value < 0 ? 0 : value == 0 ? 1 : 2; };
    return s_table[index(a)][index(b)];
}

// 0 for 0, else (8 |v| - 8) / 100 truncated, limited to 0..7 so that the text keeps one digit.
int speedDigit(int value)
{
    if (value == 0)
        return 0;
    // 50 gives 3 and 100 gives 7. Speeds 1 to 13 also give 0, so the digit alone does not tell a
    // slow movement from none; the direction character does.
    return std::clamp((8 * std::abs(value) - 8) / 100, 0, 7);
}

std::string panasonicText(char const* pattern, auto... values)
{
    char text[64];
    // Longer text is cut at 63 characters instead of overrunning the buffer. The values must fit
    // the pattern's conversions in type and number.
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

} // namespace

void PanasonicPTZIFResender::execute()
{
    // Held through the whole resend, so forgetDome returns only after a running one has finished.
    std::lock_guard const lock(m_lock);
    if (m_dome != nullptr)
        m_dome->resend();
}

void PanasonicPTZIFResender::forgetDome()
{
    std::lock_guard const lock(m_lock);
    m_dome = nullptr;
}

Dome_Panasonic::Dome_Panasonic(SerialPort* port) : m_port(port), m_resender(new PanasonicPTZIFResender(this))
{
}

Dome_Panasonic::~Dome_Panasonic()
{
    // This must come before m_section is taken: a running resend holds the resender's lock and
    // then wants m_section, so the opposite order here could deadlock.
    m_resender->forgetDome();
    std::lock_guard const lock(m_section);
    m_schedule.reset();
}

void Dome_Panasonic::sendCommand(std::string const& text)
{
    // Callers often hold m_section already, so it has to be a recursive lock. Holding it over both
    // writes keeps another command from getting between them.
    std::lock_guard const lock(m_section);
    if (m_port == nullptr)
        return;
    static constexpr unsigned char s_ron[] = {0x02, 'R', 'O', 'N', ':', '7', 0x03};
    m_port->sendData(s_ron, sizeof s_ron);
    // Clamping keeps the address at two digits; the unset -7 becomes 00. With address 5, the iris
    // text "GC7:0021002" is framed as "AD05;GC7:0021002" between the bytes 0x02 and 0x03.
    std::string const frame =
        '\x02' + panasonicText("AD%02d;%s", std::clamp(getAddress(), 0, 99), text.c_str()) + '\x03';
    m_port->sendData(reinterpret_cast<unsigned char const*>(frame.data()), static_cast<unsigned>(frame.size()));
}

void Dome_Panasonic::pan_tilt_or_zoom_focus(bool panTilt, int first, int second)
{
    std::lock_guard const lock(m_section);
    // One character carries both signs, so callers pass the unchanged half of the pair too. Zoom
    // is negated before the lookup: zoom 10 with focus 0 gives '8'.
    int const a = panTilt ? first : -first;
    char const direction = directionOf(a, second);
    if (panTilt) {
        // Pan 50 with tilt -100 becomes "GCF:202136B:2022370".
        sendCommand(panasonicText("GCF:202136%c:2022%d%d0", direction, speedDigit(first), speedDigit(second)));
        m_pan = first;
        m_tilt = second;
    } else {
        sendCommand(panasonicText("GC7:202122%c", direction));
        m_zoom = first;
        m_focus = second;
    }
    // The new values must be stored by now, since the resender is started or stopped according to
    // them.
    refreshResender();
}

void Dome_Panasonic::refreshResender()
{
    std::lock_guard const lock(m_section);
    bool const moving = m_pan != 0 || m_tilt != 0 || m_zoom != 0 || m_focus != 0 || m_iris != 0;
    bool const scheduled = m_schedule.active();
    // The repetition lives exactly as long as one of the five values is not 0; a further change
    // while it runs does not schedule a second one.
    if (scheduled && !moving) {
        m_schedule.reset();
        return;
    }
    if (scheduled || !moving)
        return;
    if (TaskScheduler* const scheduler = coreServices().taskScheduler())
        m_schedule = scheduler->scheduleRepeatedTask(m_resender, sc_resendIntervalMs);
}

void Dome_Panasonic::pan_tilt_zoom(int pan, int tilt, int zoom)
{
    std::lock_guard const lock(m_section);
    if (pan != m_pan || tilt != m_tilt)
        pan_tilt_or_zoom_focus(true, pan, tilt);
    // The current focus goes along, so that a zoom change does not stop a running focus.
    if (zoom != m_zoom)
        pan_tilt_or_zoom_focus(false, zoom, m_focus);
}

void Dome_Panasonic::focus(int direction)
{
    std::lock_guard const lock(m_section);
    pan_tilt_or_zoom_focus(false, m_zoom, direction);
}

void Dome_Panasonic::iris(int direction)
{
    std::lock_guard const lock(m_section);
    sendCommand(panasonicText("GC7:002100%c", direction > 0 ? '2' : direction == 0 ? '4' : '3'));
    m_iris = direction;
    refreshResender();
}

void Dome_Panasonic::storePreset(int preset)
{
    // Stored presets are sent as preset + 99, so 1 to 64 become hex 64 to A3; gotoPreset sends
    // preset - 1, hex 00 to 3F.
    if (preset >= 1 && preset <= 64)
        sendCommand(panasonicText("GCF:00219F0:0022%02X0", preset + 99));
}

void Dome_Panasonic::gotoPreset(int preset)
{
    if (preset >= 1 && preset <= 64)
        sendCommand(panasonicText("GCF:00219F0:0022%02X0", preset - 1));
}

bool Dome_Panasonic::resending()
{
    std::lock_guard const lock(m_section);
    return m_schedule.active();
}

void Dome_Panasonic::resend()
{
    // The values are read under the lock, so a stop that got in first is honoured and that
    // movement is not repeated.
    std::lock_guard const lock(m_section);
    if (m_pan != 0 || m_tilt != 0)
        pan_tilt_or_zoom_focus(true, m_pan, m_tilt);
    if (m_zoom != 0 || m_focus != 0)
        pan_tilt_or_zoom_focus(false, m_zoom, m_focus);
    // This stores the same direction again and finds the schedule already active, so repeating
    // changes no state.
    if (m_iris != 0)
        iris(m_iris);
}

} // namespace dvr
