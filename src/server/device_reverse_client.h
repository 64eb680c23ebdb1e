// dvrDevice_reverse_client: a link that dials a remote recorder, logs in, and then turns the
// connection around so that the remote recorder becomes a client of this one.
#pragma once

#include "link/device_client.h"

#include <memory>
#include <string>

class dvrDevice_server;

// A recorder link of type "reverse_client" ("Reverse remote connection"). It opens and logs in like
// any link, with "host", "port", "username" and "password" naming an account on the remote recorder.
// After the login it sends "switchroles" with its settings, where "reverseusername" and
// "reversepassword" (an account on this recorder) stand for the user name and password: the remote
// recorder makes a link of its own on the same connection, which logs in to this recorder. The
// connection then belongs to a private server device that serves at most one connection, is not in
// the core's devices and listens on no port; the link itself closes and stays disconnected until it
// is opened again.
//
// Owned by the core's device list like every device. The role switch runs on the link's client
// thread (which handles the login answer); refresh on the main thread.
class dvrDevice_reverse_client : public dvrDevice_client {
public:
    explicit dvrDevice_reverse_client(dvrCore* core);
    ~dvrDevice_reverse_client() override;

    dvr::UString getType() const override;
    // Deleted with the server devices at shut-down, not told to disconnect.
    bool isServer() const override { return true; }
    // The link's supervision, then ended connections of the private server go.
    void refresh() override;

    // The role-switch line for the settings: "switchroles" and, for each setting the settings file
    // would keep (but "ID", "host" and the reverse credentials), a space, the name and "=" in URL
    // form and the value (text in URL form, numbers in decimal). "username" and "password" carry the
    // reverse credentials, "name" carries recorderName and "autoconnect" is always 0. Without
    // withPassword the password is left out: it never travels over a connection in the clear.
    static std::string switchRolesLine(dvrSettingSet const& settings, dvr::UString const& recorderName,
                                       bool withPassword);

    // The private server that serves the turned connection.
    dvrDevice_server& server() { return *m_server; }

private:
    void onLoginSuccessful() override;

    std::unique_ptr<dvrDevice_server> m_server;
};
