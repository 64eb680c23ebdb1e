// The clip transfer requests: a client copies the recorded frames of one camera and time span, frame
// record by frame record, and asks how far the copy has come.
#pragma once

#include "runtime/shared_object.h"
#include "server/backup_transfer.h"
#include "server/server_request.h"
#include "text/ustring.h"

#include <cstdint>
#include <string>

// "initcliptransfer <camera> <start> <end>": prepares the connection's clip transfer of the camera's
// frames captured from start to end (seconds since 1970-01-01 UTC, both included), which replaces the
// connection's previous one, and answers its total bytes in decimal and a NUL byte. camera is the
// camera's name (UUID text or legacy name). Start and end are read as their leading decimal number (0
// when there is none; a word that is not entirely a number is logged as "Failed to parse request").
//
// Needs the camera's right for the connection's login; the index is read under that login with the
// rights authorizer, so a login without the recording right gets a transfer of 0 bytes. An empty
// reply, with the previous transfer kept, for an unknown or refused camera, for start not below end
// and when the index cannot be opened. process runs on a scheduler worker.
class dvrServerRequest_initcliptransfer : public dvrServerRequest {
public:
    dvrServerRequest_initcliptransfer(dvrServerThread* connection, std::string const& text);
    void process() override;

    dvr::UString const& camera() const { return m_camera; }
    std::int32_t start() const { return m_start; }
    std::int32_t end() const { return m_end; }

private:
    dvr::UString m_camera;
    std::int32_t m_start = 0;
    std::int32_t m_end = 0;
};

// "receiveclip": the next frame record of the transfer the connection held when the request was made,
// exactly as stored in its page file (frame header, extended header, payload; no NUL), taken out of
// the transfer. Meant to be repeated until it answers an empty reply.
//
// An empty reply when the request holds no transfer (one made later does not count), when every
// record has been taken, when the login has lost the camera's right, and when the record cannot be
// read completely or lies before what two-person authorisation lets the login look back to; such a
// record is dropped, so the bytes sent then stay below the total. process runs on a scheduler worker;
// several of them may take records of one transfer at once, each record going to one of them.
class dvrServerRequest_receiveclip : public dvrServerRequest {
public:
    dvrServerRequest_receiveclip(dvrServerThread* connection, std::string const& text);
    void process() override;

private:
    dvrSharedObject<dvrBackupTransfer> const m_transfer;
};

// "getcliptransferinfo": "<bytes sent> <total bytes>" of the transfer the connection held when the
// request was made, in decimal, without a NUL byte; an empty reply when it held none.
class dvrServerRequest_getcliptransferinfo : public dvrServerRequest {
public:
    dvrServerRequest_getcliptransferinfo(dvrServerThread* connection, std::string const& text);
    void process() override;

private:
    dvrSharedObject<dvrBackupTransfer> const m_transfer;
};
