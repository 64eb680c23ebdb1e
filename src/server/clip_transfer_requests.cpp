// The clip transfer requests: preparing a transfer, sending its frame records one per run, and its
// progress.
#include "server/clip_transfer_requests.h"

#include "devices/camera.h"
#include "objects/core_services.h"
#include "records/page_file_reader.h"
#include "server/server_lists.h"
#include "server/server_thread.h"
#include "tools/path.h"
#include "users/directory.h"
#include "users/dual_authorizer.h"

#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

// The word's leading decimal number as strtol reads it, kept within 32 bits; ok tells whether the
// whole word was that number.
std::int32_t leadingSeconds(std::string const& word, bool& ok)
{
    // strtoll reports overflow through errno and leaves it alone on success, so a stale error from
    // an earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    long long const read = std::strtoll(word.c_str(), &end, 10);
    // The whole word must be consumed and fit: "12abc" reads as 12 with ok false, an empty word as
    // 0 with ok false. "3000000000" is read completely but exceeds 32 bits, so ok is false and the
    // result is clamped to 2147483647.
    ok = !word.empty() && errno == 0 && end != nullptr && *end == '\0' && read >= INT32_MIN && read <= INT32_MAX;
    return static_cast<std::int32_t>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
}

// Called from the request constructors, so a request keeps the transfer that was current when it
// was made, even if a later "initcliptransfer" replaces it. A null connection gives an empty
// handle.
dvrSharedObject<dvrBackupTransfer> currentTransfer(dvrServerThread* connection)
{
    return connection != nullptr ? connection->transfer().current() : dvrSharedObject<dvrBackupTransfer>();
}

// These namespace-scope objects tie each request name to its factory during static initialization;
// nothing in this file calls them.
dvr::ServerRequestAdder const addInitClipTransfer("initcliptransfer", [](dvrServerThread* connection,
                                                                         std::string const& text) {
    return new dvrServerRequest_initcliptransfer(connection, text);
});

dvr::ServerRequestAdder const addReceiveClip("receiveclip", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_receiveclip(connection, text);
});

dvr::ServerRequestAdder const addClipTransferInfo("getcliptransferinfo", [](dvrServerThread* connection,
                                                                            std::string const& text) {
    return new dvrServerRequest_getcliptransferinfo(connection, text);
});

} // namespace

// ---- "initcliptransfer" ----

dvrServerRequest_initcliptransfer::dvrServerRequest_initcliptransfer(dvrServerThread* connection,
                                                                     std::string const& text)
    : dvrServerRequest(connection, text), m_camera(dvr::UString::fromLegacy(getParam(1)))
{
    // A malformed time is only logged here. The request still exists with the number that could be
    // read, and process judges it by its range alone.
    bool startOk = false;
    bool endOk = false;
    m_start = leadingSeconds(getParam(2), startOk);
    m_end = leadingSeconds(getParam(3), endOk);
    if (!startOk || !endOk)
        wxLogError("Failed to parse request \"%s\": non-numeric time parameter", wxString::FromUTF8(text));
}

void dvrServerRequest_initcliptransfer::process()
{
    // Cleared before any check, so every early return below leaves an empty reply.
    resetReply();
    // Equal times are refused although both ends are included: 100 to 100 gives nothing, while 100
    // to 101 covers two seconds.
    if (m_start >= m_end || connection() == nullptr)
        return;
    dvrSharedObject<dvrCamera> const camera = dvr::cameraNamed(m_camera);
    if (!camera || !dvr::loginHasCamRights(camera->getName()))
        return;
    // Reached only after the camera and its right are confirmed, because a successful prepare
    // replaces the connection's previous transfer.
    dvrSharedObject<dvrBackupTransfer> const transfer =
        connection()->transfer().prepare(camera.operator->(), m_start, m_end);
    if (!transfer)
        return;
    std::string const total = std::to_string(transfer->total);
    // The extra byte is the terminator that c_str() guarantees: a total of 1500 is sent as five
    // bytes.
    appendReply(std::string_view(total.c_str(), total.size() + 1));
}

// ---- "receiveclip" ----

dvrServerRequest_receiveclip::dvrServerRequest_receiveclip(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text), m_transfer(currentTransfer(connection))
{
}

void dvrServerRequest_receiveclip::process()
{
    resetReply();
    if (!m_transfer)
        return;
    // The record leaves the transfer before any check is made, so each return below drops it for
    // good and the next run goes on with the following one.
    std::optional<dvrBackupTransferUnit> const unit = m_transfer->takeUnit();
    // The login may have changed since the transfer was made.
    if (!unit || unit->size == 0 || !dvr::loginHasCamRights(m_transfer->camera))
        return;
    // No value means no limit on looking back. With 3600 permitted seconds and a current time of
    // 1000000, records from before 996400 are refused.
    boost::optional<int> const permitted = dvr::DualAuthorizer::getPermittedSeconds(dvr::UString());
    if (permitted && unit->seconds < static_cast<std::int64_t>(std::time(nullptr)) - *permitted)
        return;
    // An empty partition gives a NUL letter instead of reading the first byte of an empty text.
    char const letter = unit->partition.empty() ? '\0' : unit->partition.getUTF8()[0];
    dvr::UString const path = getCaptureFilePath(letter, static_cast<unsigned>(unit->fileNumber), m_transfer->root);
    // Opened read-only: a page file removed since the transfer was made stays removed. A record that
    // is no longer the one the transfer listed (its page was written again) is not sent.
    dvrPageFileReader file;
    if (!file.open(path.getUTF8()))
        return;
    // The record is read straight into the reply, which already has its full size before the read
    // is known to succeed.
    char* const target = growReply(unit->size);
    if (file.readKnownRecord(unit->offset, unit->size, reinterpret_cast<unsigned char*>(target)) !=
        dvrPageFileReader::Outcome::Record) {
        // Without cutting the reply back, the client would get a full-sized block that is not a
        // valid record.
        truncateReply(responseStart);
        return;
    }
    // Counted only after a complete read, so dropped records never show as progress. Several
    // requests may add to the shared counter at once.
    m_transfer->progress += unit->size;
}

// ---- "getcliptransferinfo" ----

dvrServerRequest_getcliptransferinfo::dvrServerRequest_getcliptransferinfo(dvrServerThread* connection,
                                                                           std::string const& text)
    : dvrServerRequest(connection, text), m_transfer(currentTransfer(connection))
{
}

void dvrServerRequest_getcliptransferinfo::process()
{
    resetReply();
    // Half of a 3000 byte transfer reads "1500 3000". The sent count can move on while the text is
    // built; only the first number is affected.
    if (m_transfer)
        appendReply(std::to_string(m_transfer->progress.load()) + " " + std::to_string(m_transfer->total));
}
