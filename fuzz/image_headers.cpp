// Fuzzes the frame headers read from recording files and from peers: the bytes are walked as a run of
// frame records (header, extended header, payload) as a reader of a page file walks them. Every
// header read must write back to the very bytes it was read from, and the derived values (audio play
// time, record size, camera id) must not fault on any field values.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "tools/camera_id.h"
#include "tools/image_headers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::span<std::uint8_t const> rest(data, size);
    while (true) {
        boost::optional<dvrImageHeader> const header = dvrImageHeader::tryDeserialize(rest);
        FUZZ_CHECK(header.has_value() == (rest.size() >= dvrImageHeader::SIZE));
        if (!header)
            return 0;
        std::array<std::uint8_t, dvrImageHeader::SIZE> written{};
        header->serialize(written.data());
        FUZZ_CHECK(std::memcmp(written.data(), rest.data(), written.size()) == 0);
        (void)header->getAudioBitDepth();
        boost::optional<std::int64_t> const playTime = header->getAudioPlayTimeMs();
        FUZZ_CHECK(!playTime || *playTime >= 0);
        std::uint64_t const recordSize = header->recordSize();
        FUZZ_CHECK(recordSize >= dvrImageHeader::SIZE + std::uint64_t{header->length});
        if (!header->isValid())
            return 0;

        std::span<std::uint8_t const> const behind = rest.subspan(dvrImageHeader::SIZE);
        boost::optional<dvrExtendedImageHeader> const extended = dvrExtendedImageHeader::tryDeserialize(behind);
        if (!extended)
            return 0;
        std::array<std::uint8_t, dvrExtendedImageHeader::SIZE> extendedWritten{};
        extended->serialize(extendedWritten.data());
        FUZZ_CHECK(std::memcmp(extendedWritten.data(), behind.data(), extendedWritten.size()) == 0);
        (void)extended->nextHeaderSize();
        dvrCameraID const camera = extended->getCameraID();
        dvrExtendedImageHeader copy = *extended;
        copy.setCameraID(camera);
        FUZZ_CHECK(copy.getCameraID() == camera);

        if (recordSize > rest.size())
            return 0;
        rest = rest.subspan(static_cast<std::size_t>(recordSize));
    }
}
