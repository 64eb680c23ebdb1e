// dvr::WebServerServices: what the web server asks of the application above it: the settings text,
// the built-in resource files, the watchdog and the server's two secrets.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dvr {

// The digest private key mixed into Digest nonces and the salt of the login cookies. Values of one
// installation: made at random at the first start and kept in an owner-only file, never in the
// settings file, so that neither a settings dump nor an export carries them.
struct WebSecrets {
    std::string digestKey;  // 12 lower-case letters
    std::string cookieSalt; // 16 letters and digits
    // The login to the local administration tool: no built-in value; the password only in its
    // scrambled form (users/passwords.h).
    std::string adminUser;
    std::string adminPassword;
};

// Implemented by the application and installed by start-up; the web server's tests install a fake.
// Any thread may call it.
class WebServerServices {
public:
    static constexpr char serviceName[] = "web server services";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No settings text, no watchdog, empty secrets (which prove nobody).
    static WebServerServices& standIn();

    // Appends the settings file text to text when the calling thread's login may read the settings
    // (the right "c_setup"); false, nothing appended, otherwise.
    virtual bool createSettings(UString& text) = 0;
    // The watchdog: a thread registers (key: its own object) with a time-out in s and a name, reports
    // while it works and unregisters when it ends. Calls while no watchdog runs do nothing.
    virtual void watchdogAdd(void* key, int timeoutSeconds, char const* name) = 0;
    virtual void watchdogReport(void* key) = 0;
    virtual void watchdogRemove(void* key) = 0;
    // The installation's secrets; the same values on every call of one process until a store.
    virtual WebSecrets secrets() = 0;
    // Keeps the login of the local administration tool (password scrambled) with the secrets.
    virtual void storeAdministrationLogin(std::string const& user, std::string const& scrambledPassword) = 0;

protected:
    ~WebServerServices() = default;
};

inline WebServerServices& webServerServices()
{
    return service<WebServerServices>();
}

// count characters drawn evenly from alphabet with the system's random source; empty when it fails.
std::string randomText(std::string const& alphabet, std::size_t count);

// The secrets kept in the file at path: read when it holds two valid values, otherwise made anew
// from the system's random source and written there owner-only (0600) first. Values that cannot be
// written are still used for this process, with an error logged (without the values).
WebSecrets loadOrCreateWebSecrets(UString const& path);
// Writes the secrets to the file at path owner-only (through a temporary file); false, with an error
// logged that names no value, when that fails.
bool storeWebSecrets(UString const& path, WebSecrets const& secrets);

} // namespace dvr
