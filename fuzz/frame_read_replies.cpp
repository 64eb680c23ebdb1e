// Fuzzes a linked recorder's replies to "readframes" (another recorder is outside input): the first
// byte of the input says how many requests the reply answers (1 to 4) and how many bytes the reader's
// buffer held before it; the rest is the reply, taken into the buffer through the reply receiver as
// the link's thread does. Every record a reader keeps must lie inside the reply, pass the record
// checks, be permitted to the login and follow the record before it in its chain.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "records/frame_link.h"
#include "records/frame_records.h"
#include "records/record_source.h"
#include "records/response_handler_frames.h"
#include "runtime/dynamic_buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <semaphore>
#include <vector>

namespace {

// No links; the login may not see camera (1, 1) nor anything before second 1000.
class Reading final : public dvr::FrameReadingServices {
public:
    std::unique_ptr<dvr::FrameLink> findLink(dvr::UString const&) override { return nullptr; }
    std::optional<int> getPermittedSeconds(dvr::UString const&) override
    {
        return static_cast<int>(std::time(nullptr) - 1000);
    }
    bool hasCamRights(dvr::UString const&, dvrCameraID camera) override { return !(camera == dvrCameraID(1, 1)); }

private:
    dvr::ScopedService<dvr::FrameReadingServices> const m_installed{this};
};

struct Read {
    std::vector<dvrRecordSource::FrameReader::Frame> frames;
    bool valid = false;
    bool loaded = false;
    bool covered = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static Reading reading;
    std::size_t const readers = 1 + (data[0] & 3);
    std::uint32_t const before = data[0] >> 2;
    ++data;
    --size;

    dvrDynamicBuffer<unsigned char> buffer(16);
    std::vector<unsigned char> const head(before, 'x');
    buffer.append(head.data(), before);
    std::binary_semaphore arrived{0};
    dvrResponseHandler_frames handler(&buffer, &arrived);
    auto const length = static_cast<unsigned>(size);
    void* const room = handler.getBuffer(length + 1, 1);
    FUZZ_CHECK(room != nullptr);
    std::memcpy(room, data, size);
    static_cast<unsigned char*>(room)[size] = 0;
    handler.dataReceived(room, length, 1);
    FUZZ_CHECK(arrived.try_acquire());
    handler.detach();
    FUZZ_CHECK(buffer.getSize() == before + size);

    std::vector<Read> reads(readers);
    std::vector<dvrRecordSource::FrameReader> list;
    for (Read& read : reads)
        list.push_back({'c', 17, 0, &read.frames, &read.valid, &read.loaded, &read.covered, std::nullopt});
    dvr::RecordPermission permission(dvr::US("peer"));
    dvr::processRemoteFrames(list, buffer, before, permission);

    std::uint32_t last = before;
    for (Read const& read : reads) {
        FUZZ_CHECK(read.valid == !read.frames.empty());
        FUZZ_CHECK(read.frames.empty() || read.loaded);
        FUZZ_CHECK(!read.covered);
        for (std::size_t i = 0; i < read.frames.size(); ++i) {
            dvrRecordSource::FrameReader::Frame const& frame = read.frames[i];
            FUZZ_CHECK(frame.position > before && frame.position >= last);
            FUZZ_CHECK(std::uint64_t{frame.position} + frame.recordLength <= buffer.getSize());
            FUZZ_CHECK(frame.recordLength == frame.header.recordSize());
            FUZZ_CHECK(dvr::isReadableRecord(frame.header));
            FUZZ_CHECK(!(frame.extendedHeader.getCameraID() == dvrCameraID(1, 1)));
            FUZZ_CHECK(frame.extendedHeader.timestamp.tv_sec >= 1000);
            FUZZ_CHECK(frame.payloadPosition() == frame.position + dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE);
            if (i > 0) {
                FUZZ_CHECK(frame.position == read.frames[i - 1].position + read.frames[i - 1].recordLength);
                FUZZ_CHECK((read.frames[i - 1].header.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) != 0);
            }
            last = frame.position + frame.recordLength;
        }
    }
    return 0;
}
