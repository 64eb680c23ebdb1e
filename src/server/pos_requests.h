// The point-of-sale list requests: the protocol versions, the feed devices of this recorder, a feed's
// cash registers and the cameras linked to a register.
#pragma once

#include "runtime/shared_object.h"
#include "server/server_request.h"

#include <string>

class POSAbstractServer;

namespace dvr {

// The point-of-sale feed device the core lists under the name (UUID text or legacy name); empty when
// the name is no device's or the device is no feed. Any thread.
dvrSharedObject<POSAbstractServer> findPosServer(std::string const& name);

// Whether the word is the one point-of-sale protocol version these requests serve, "2.0".
bool isServedPosVersion(std::string const& word);

} // namespace dvr

// "getsupportedposversions": the 3 bytes "2.0", without a NUL.
class dvrServerRequest_getsupportedposversions : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// "posconfigurations <version>": an empty reply, whatever the version; the feeds have no configuration
// to send.
class dvrServerRequest_posConfigurations : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// The three lists below answer only a login with the point-of-sale right ("c_pos"), as the
// point-of-sale queries do; without it the reply is empty.
//
// "listposservers": {"servers":[{"id":<device name>,"type":<type key>},...]} in compact JSON and one line
// feed, no NUL. Devices of the types "gorabposserver", "genericposserver" and "genericposserver2", in
// that order, each type in the core's order; {"servers":[]} without any.
class dvrServerRequest_listposservers : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// "listposdevices <version> <server>": each register id of the feed's manager, in the manager's order,
// followed by one blank; registers without an id are left out. Empty for a version other than "2.0"
// and a server word that names no feed device. No NUL.
class dvrServerRequest_listposdevices : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// "listposdevicecameras <version> <server> <register>": the name of each camera linked to the register
// that still exists and that the login may see, in link order, followed by one blank. Empty for a version other than "2.0", a
// server word that names no feed device and a register the feed's manager does not hold. No NUL.
class dvrServerRequest_listposdevicecameras : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};
