// Reading frame records out of the local store's page files by partition letter, page and offset.
#include "server/stored_frame_reader.h"

#include "store/file.h"
#include "store/file_system.h"
#include "store/file_system_pointer.h"
#include "tools/abort_checker.h"
#include "tools/image_headers.h"
#include "tools/path.h"
#include "users/dual_authorizer.h"

#include <wx/log.h>

#include <array>
#include <cstring>
#include <ctime>

namespace dvr {

namespace {

constexpr std::uint32_t maxRecordPayload = 10485760;
constexpr std::uint32_t maxPictureSide = 16383;
constexpr std::uint32_t maxAudioBits = 32;
constexpr std::uint32_t maxAudioRate = 48000;

// Whether the place lies inside the running store's partition table.
bool knownPlace(dvrFileSystemPointer const& table, char letter, std::uint32_t page)
{
    for (int i = 0; i < table.count && i < dvrFileSystemPointer::maxPartitions; ++i) {
        dvrFileSystemData const& partition = table.partitions[static_cast<std::size_t>(i)];
        if (partition.letter != 0 && partition.letter == letter)
            return page < partition.pages;
    }
    return false;
}

bool plausible(dvrImageHeader const& head)
{
    if (!head.isValid() || head.length > maxRecordPayload)
        return false;
    if ((head.flags & dvrImageHeader::AUDIO_FRAME) != 0)
        return head.getAudioBitDepth() > 0 && static_cast<std::uint32_t>(head.getAudioBitDepth()) <= maxAudioBits &&
               head.width <= maxAudioRate;
    return head.width <= maxPictureSide && head.height <= maxPictureSide;
}

} // namespace

std::size_t readStoredFrames(char letter, std::uint32_t page, std::uint32_t offset, GrowBuffer const& grow,
                             std::size_t used, std::size_t limit, dvrAbortChecker* abort,
                             std::function<bool(unsigned char const* extendedHeader)> const& accept)
{
    dvrFileSystem* const store = g_filesystem;
    if (store == nullptr || !knownPlace(store->getFileSystemPointerCopy(), letter, page))
        return 0;
    dvr::UString const path = getCaptureFilePath(letter, page, store->getFolder());
    dvrFile file(path, false);

    boost::optional<int> const permitted = dvr::DualAuthorizer::getPermittedSeconds(dvr::UString());
    std::int64_t const oldest = permitted ? static_cast<std::int64_t>(std::time(nullptr)) - *permitted : 0;

    std::size_t appended = 0;
    std::uint64_t position = offset;
    for (;;) {
        if (abort != nullptr && abort->checkForAbort())
            break;
        if (position + dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE > UINT32_MAX)
            break;
        std::array<unsigned char, dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE> headers{};
        std::int32_t const got = file.read(headers.data(), static_cast<std::uint32_t>(headers.size()),
                                           static_cast<std::uint32_t>(position));
        if (got < 0) {
            wxLogError("[FILESYSTEM] Could not open file %s: %s!", path.getWX(), file.getLastError().getWX());
            break;
        }
        if (static_cast<std::size_t>(got) != headers.size())
            break;
        dvrImageHeader const head = dvrImageHeader::deserialize(headers.data());
        if (!plausible(head))
            break;
        dvrExtendedImageHeader const extended = dvrExtendedImageHeader::deserialize(headers.data() + dvrImageHeader::SIZE);
        if (permitted && extended.timestamp.tv_sec < oldest)
            break;
        if (accept && !accept(headers.data() + dvrImageHeader::SIZE))
            break;
        std::uint64_t const recordSize = headers.size() + head.length;
        if (used + appended + recordSize > limit || position + recordSize > UINT32_MAX)
            break;

        char* const target = grow(static_cast<std::size_t>(recordSize));
        std::memcpy(target, headers.data(), headers.size());
        std::int32_t const payload = file.read(target + headers.size(), head.length,
                                               static_cast<std::uint32_t>(position + headers.size()));
        if (payload < 0 || static_cast<std::uint32_t>(payload) != head.length)
            break;
        appended += static_cast<std::size_t>(recordSize);
        position += recordSize;
        if ((head.flags & dvrImageHeader::NEXT_FRAME_FOLLOWS) == 0)
            break;
    }
    return appended;
}

} // namespace dvr
