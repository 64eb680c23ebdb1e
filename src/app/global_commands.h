// The console commands addressed to the global settings and the side effects of the settings that
// act on the rest of the system when they change.
#pragma once

class dvrCommand;

// Applies a command of object kind "global" to the global settings and carries out the side effect
// of the setting it names. For "int" commands the value (read as strtol reads a decimal number,
// clamped to 32 bits) is stored silently as integer and as decimal text; then "anprtransliterate"
// switches plate transliteration, "email_sendtest" (non-zero) sends the test mail,
// "useexternaltimelookupdb" rebuilds the time-lookup tables (not while the settings file is replayed),
// "maxrecorddays" and "maxrecorddaysenabled" keep each other consistent, "anpr_maxplatedays_apply"
// and "anpr_maxplatedaysenabled" set the plate retention through the announcing setter, "localmic_enabled"
// and "localmic_rate" add, remove or adjust the local microphone devices when that device type is
// registered, "sitenumber" refreshes the cameras' RTSP addresses and "userlogmanualclear" clears the
// activity log for an administrator. For "string" commands the value is stored silently, a plain
// "email_password" scrambled first. Any other command (a "get") stores nothing. Always passes the
// command to the user-interface hook last.
//
// A key the global settings (g_settings) do not hold stores nothing; its side effect still runs.
// Without global settings nothing is stored. Runs on the calling thread (main, web or task threads) and takes no
// lock of its own.
void handleGlobalCommand(dvrCommand const& command);
