// dvrCoreDatabasePath: where the recording index database of the core is.
#pragma once

#include <wx/string.h>

#include <mutex>

// The location of the recording index database, held by the core (dvrCore), which owns it: set by
// the start-up and by the storage configuration (main thread, console threads), read by any thread.
// pathMutex guards the text only and is never held while anything else is done; the core tells the
// change after set has returned.
class dvrCoreDatabasePath {
public:
    // Stores the path, then hands it to the process's recording index path.
    void set(wxString const& path);
    // Empty without storage.
    wxString get() const;

private:
    mutable std::mutex pathMutex;
    wxString path; // guarded by pathMutex
};
