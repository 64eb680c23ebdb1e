// dvr::AxisVapix: what the Axis camera drivers share: the connection settings of an Axis camera, and
// its PTZ over the camera's VAPIX HTTP interface ("/axis-cgi/com/ptz.cgi").
#pragma once

#include "objects/object.h"

#include <wx/string.h>

#include <map>
#include <memory>
#include <mutex>

class dvrCommand;
class dvrURLThread;

namespace dvr {

// A mix-in of the Axis cameras (and of other makers' cameras that speak VAPIX). It declares, in
// "grp_connection", "host" (first in the group), "port" (80), "user" and "password" (only where the
// camera lacks them; the password held scrambled), "channel" (1 to 16, default 1) and the hidden,
// unsaved "path": the camera's HTTP base address "http://host[:port]", which the camera writes when
// capture starts and which never holds a login.
//
// Dome commands become VAPIX parameters waiting in a table (one value per name: the newest, or for
// a relative name starting with "r" the sum of the steps), which syncPTZ sends once per refresh of
// the camera as GET requests "<path>/axis-cgi/com/ptz.cgi?camera=<channel>&<name>=<value>" (a name
// holding "!" goes to ptzconfig.cgi with the part after it). Names and values are percent-encoded,
// "," kept. The login goes to the HTTP client apart from the URL; replies are not read. Moves are
// queued only when the speed changes and a stop only after a move, so repeated joystick commands send
// nothing new.
//
// The camera owns the command thread: it starts one with startUrlThread when capture starts and ends
// it with stopUrlThread when capture stops. While there is none, parameters wait in the table.
//
// Threads: dome commands on whatever thread runs them, syncPTZ on the main loop's refresh, the
// thread's start and end under the camera's capture lock. m_paramLock (recursive) guards the table
// and the last speeds; m_threadLock guards the thread's handle, which a flush copies, so a thread
// ended meanwhile lives until that flush has pushed its requests. Neither lock is held while the
// other is taken.
class AxisVapix : public virtual dvrObject {
public:
    // The longest a VAPIX command may take, in seconds: a camera that stops answering cannot hold up
    // the end of capture longer than that.
    static constexpr long commandTimeoutSeconds = 10;
    // The highest preset number stored or recalled.
    static constexpr int maxPreset = 100;

    AxisVapix();
    // Pending parameters are dropped unsent.
    ~AxisVapix() override;

    // Puts one parameter into the table: the value replaces one pending under the name, or for a name
    // beginning with "r" is added to it (both read as leading decimal numbers, 0 when not a number).
    void setPTZParam(wxString const& name, wxString const& value);
    // Sends every pending parameter in name order and empties the table. False, and the table kept,
    // when there is no command thread; false when nothing was pending.
    bool syncPTZ();
    // One "dome" line (param[1] the verb, param[2..4] its numbers): "ptz" pan tilt zoom (pan and tilt
    // scaled by the dome speeds / 10, the tilt's sign inverted; zoom x 91 x speed / 1000, moved 9
    // further from 0), "preset" store|goto n (n up to maxPreset; goto needs "c_preset"), "focus" n
    // (relative). "menu" and "onoff" do nothing; another verb is logged. The three numbers are then
    // kept in "ptz_pan", "ptz_tilt" and "ptz_zoom". False only for a refused preset goto.
    bool axisDomeCommand(dvrCommand const& command);

    // What the next flush would send, for tests and diagnostics.
    std::map<wxString, wxString> pendingPTZParams() const;

protected:
    // Starts the camera's command thread (ending one that runs), which keeps its connection.
    void startUrlThread();
    // Ends the command thread, dropping its queued requests; nothing when there is none.
    void stopUrlThread();

private:
    void declareVapixSettings();
    void move(int x, int y, int z);

    mutable std::recursive_mutex m_paramLock;
    std::map<wxString, wxString> m_pendingParams; // guarded by m_paramLock
    int m_lastPanSpeed = 0;                       // guarded by m_paramLock
    int m_lastTiltSpeed = 0;                      // guarded by m_paramLock
    int m_lastZoomSpeed = 0;                      // guarded by m_paramLock
    std::mutex m_threadLock;
    std::shared_ptr<dvrURLThread> m_urlThread; // guarded by m_threadLock
};

} // namespace dvr
