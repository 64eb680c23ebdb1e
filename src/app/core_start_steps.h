// The start-up steps that act on the core alone, after the settings file has been replayed and the
// recording spaces applied: the local record source, the resources' "autoplay" backup folder and
// the legacy object links. initGlobals runs them on g_core in this order; tests on a core of their own.
#pragma once

#include "text/ustring.h"

class dvrCore;
class dvrSettingSet;

namespace dvr {

// Adds the local record source when the core has a recording database path (the recording spaces
// set it when one of them holds the database); otherwise logs the warning "No filesystem found,
// working in passive mode." and the recorder runs without local storage. A source the core lists
// already is not added twice. Main thread.
void addLocalRecordSource(dvrCore& core);

// Opens the folder as a backup device through the core when the folder exists; true when a device
// was made. A missing folder is no error: nothing changes and nothing is logged. Main thread, with
// the rights to add devices and cameras.
bool openAutoplayBackup(dvrCore& core, UString const& folder);

// Lets the core replace old object names by identifiers in the object-link settings of the global
// settings (none: skipped), then of every camera, every device, every user and every other listed
// object of the core, in that order. A network camera, which is its own device, is visited twice;
// the second visit finds identifiers only. Main thread, with the rights to change every setting.
void resolveLegacyObjectLinks(dvrCore& core, dvrSettingSet* globals);

} // namespace dvr
