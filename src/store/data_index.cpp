// Index entries: ordering and read-back from Datum rows.
#include "store/data_index.h"

#include "database/db_row.h"
#include "database/record_search_query.h"
#include "tools/camera_id.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

namespace {

// The column's value as a signed 64-bit decimal number; 0 when the row lacks it or it is not one.
std::int64_t numberOf(dvrDBRow const& row, char const* column)
{
    std::string const text = row.get(dvr::UString::fromUTF8(column)).getUTF8();
    if (text.empty())
        return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise turn a good number into 0.
    errno = 0;
    char* end = nullptr;
    long long const value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str())
        return 0;
    return value;
}

} // namespace

dvrDataIndex dvrDataIndex::fromDatumRow(dvrDBRow const& row)
{
    dvrDataIndex entry;
    dvrCameraID const camera = dvrCameraID::fromInt64(numberOf(row, "camera"));
    entry.device = camera.device;
    entry.channel = camera.channel;
    // Milliseconds before 1970 are floored, so the milliseconds part stays within 0..999.
    entry.t = dvrTime::convertMillis(numberOf(row, "time_ms"));
    std::string const partition = row.get(dvr::US("phys_partition")).getUTF8();
    entry.mountpoint = partition.empty() ? '\0' : partition[0];
    entry.page = static_cast<std::int32_t>(numberOf(row, "phys_fn"));
    // The cast keeps the low 32 bits: 4294967295 survives, 4294967296 becomes 0.
    entry.pointer = static_cast<std::uint32_t>(numberOf(row, "phys_offset"));
    // -1 has all 64 bits set, so a row without the column reads as every zone set, while a column
    // that is present but unreadable gives 0.
    entry.motionMask = row.has(dvr::US("motion_mask")) ? numberOf(row, "motion_mask") : -1;
    std::string const codec = row.get(dvr::US("codec")).getLegacy().substr(0, 7);
    entry.codec = dvrCodec::getType(codec);
    entry.flags = static_cast<std::int32_t>(numberOf(row, "flags"));
    return entry;
}

// strnlen stops at the array's size, so a codec that fills its array without a terminating NUL is
// not read past the end.
dvrDataIndex::dvrDataIndex(dvrDatum const& row)
    : device(dvrCameraID::fromInt64(row.camera).device), channel(dvrCameraID::fromInt64(row.camera).channel),
      t(dvrTime::convertMillis(row.time_ms)), mountpoint(row.phys_partition[0]), page(row.phys_fn),
      pointer(static_cast<std::uint32_t>(row.phys_offset)), motionMask(row.motion_mask),
      codec(dvrCodec::getType(std::string(row.codec, strnlen(row.codec, sizeof row.codec)))), flags(row.flags)
{
}

// Time decides first, so with frames at time 1000 for cameras (0, 0) and (0, 1), the time-only key
// (-1, -1) at 1000 sorts before both and a lower_bound search lands on (0, 0). Audio channels
// carry bit 30 and so follow the device's plain channels at the same time.
bool dvrDataIndex::operator<(dvrDataIndex const& other) const
{
    if (t != other.t)
        return t < other.t;
    return std::tie(device, channel) < std::tie(other.device, other.channel);
}
