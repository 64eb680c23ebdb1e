// Reading the frame records of another recorder's recordings over the link to it, one "readframes"
// request per reader.
#include "records/record_source.h"

#include "records/frame_link.h"
#include "records/frame_records.h"
#include "records/response_handler_frames.h"
#include "runtime/dynamic_buffer.h"
#include "tools/abort_checker.h"
#include "tools/steady_clock.h"

#include <wx/log.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How one wait for a reply ended.
enum class Wait { Arrived, TimedOut, Aborted };

// Waits one period for the reply: with an abort checker up to 100 waits of 10 ms, asking it before
// the first and after each; without one a single wait of 1 s.
Wait waitPeriod(std::binary_semaphore& arrived, dvrAbortChecker* abort)
{
    if (abort == nullptr)
        return arrived.try_acquire_for(1000ms) ? Wait::Arrived : Wait::TimedOut;
    for (int i = 0; i < 100; ++i) {
        if (abort->checkForAbort())
            return Wait::Aborted;
        if (arrived.try_acquire_for(10ms))
            return Wait::Arrived;
    }
    return abort->checkForAbort() ? Wait::Aborted : Wait::TimedOut;
}

// Waits until the reply to the request has arrived (true), or until the request is lost: an abort,
// a link that is no longer connected, a request the remote recorder no longer works on, or a reply
// that has not come within RemoteReplyTimeoutMs of steady time (false). A connected link that still
// works on the request is waited for period after period until then.
bool awaitReply(dvr::FrameLink const& link, dvr::UString const& device, std::uint32_t id,
                std::binary_semaphore& arrived, dvrAbortChecker* abort)
{
    dvrSteadyClock::time_point const deadline =
        dvrSteadyClock::now() + std::chrono::milliseconds(dvrRecordSource::RemoteReplyTimeoutMs);
    for (;;) {
        switch (waitPeriod(arrived, abort)) {
        case Wait::Arrived:
            return true;
        case Wait::Aborted:
            return false;
        case Wait::TimedOut:
            break;
        }
        // The reply may have come in just after the period ended.
        if (!link.isConnected())
            return arrived.try_acquire();
        if (!link.isRequestActive(id)) {
            if (arrived.try_acquire())
                return true;
            wxLogDebug("Failed to read remote frame");
            return false;
        }
        if (dvrSteadyClock::now() >= deadline) {
            if (arrived.try_acquire())
                return true;
            wxLogError("No reply from %s to a frame read within %d s: the read is given up",
                       device.getUTF8().c_str(), dvrRecordSource::RemoteReplyTimeoutMs / 1000);
            return false;
        }
    }
}

std::string requestText(dvrRecordSource::FrameReader const& reader)
{
    // One frame, no zero bytes in front of it and 32 behind, which decoders may read past its end.
    return "readframes 1 0 32 " + std::string(1, reader.partition) + " " +
           std::to_string(static_cast<std::uint32_t>(reader.file)) + " " + std::to_string(reader.offset);
}

} // namespace

bool dvrRecordSource::readRemoteFrames(dvrDynamicBuffer<unsigned char>& buffer, std::vector<FrameReader> const& readers,
                                       dvrAbortChecker* abort) const
{
    std::unique_ptr<dvr::FrameLink> const link = dvr::service<dvr::FrameReadingServices>().findLink(m_device);
    if (!link || !link->isConnected())
        return false;
    dvr::RecordPermission permission(m_device);
    // The offsets whose records a reply of this call delivered, by partition and page file.
    std::map<std::pair<char, std::int32_t>, std::set<std::uint32_t>> delivered;

    for (FrameReader const& reader : readers) {
        std::set<std::uint32_t>& offsets = delivered[{reader.partition, reader.file}];
        if (offsets.count(reader.offset) != 0) {
            if (reader.covered != nullptr)
                *reader.covered = true;
            continue;
        }
        // Partitions are named by letters; anything else would change the request's words.
        char const letter = reader.partition;
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) {
            wxLogError("Frame read from %s at partition %d, page file %u, offset %u: the partition is no letter",
                       m_device.getUTF8().c_str(), static_cast<int>(static_cast<unsigned char>(letter)),
                       static_cast<unsigned>(reader.file), reader.offset);
            if (reader.read != nullptr)
                *reader.read = true;
            if (reader.ok != nullptr)
                *reader.ok = false;
            continue;
        }

        std::binary_semaphore arrived{0};
        auto* const receiver = new dvrResponseHandler_frames(&buffer, &arrived);
        dvrSharedObject<dvrResponseHandler> const handler(receiver);
        std::uint32_t const start = buffer.getSize();
        std::uint32_t const id =
            link->processRequest(handler, dvr::UString::fromASCII(requestText(reader)), -1, true);
        if (id == 0) {
            receiver->detach();
            return false;
        }
        bool const answered = awaitReply(*link, m_device, id, arrived, abort);
        if (!answered)
            link->deleteRequests(id);
        // From here on the link writes nowhere, whatever it still receives.
        receiver->detach();
        if (!answered || receiver->lostReply())
            return false;
        if (receiver->refusedReply()) {
            wxLogError("Reply from %s to a frame read is longer than any chain and was not taken",
                       m_device.getUTF8().c_str());
            if (reader.read != nullptr)
                *reader.read = true;
            if (reader.ok != nullptr)
                *reader.ok = false;
            continue;
        }

        // The reply is parsed into a list of this call's own, so that the offsets it delivered are
        // known whether the caller keeps the frames or not.
        std::vector<FrameReader::Frame> parsed;
        FrameReader own = reader;
        own.frames = &parsed;
        dvr::processRemoteFrames({own}, buffer, start, permission);
        std::uint32_t offset = reader.offset;
        for (FrameReader::Frame const& frame : parsed) {
            offsets.insert(offset);
            offset += frame.recordLength;
        }
        if (reader.frames != nullptr)
            reader.frames->insert(reader.frames->end(), parsed.begin(), parsed.end());
    }
    return true;
}
