// The panomorph lens library: its lenses, the markers of a picture and the view of a virtual camera.
#include "dewarp/panomorph_camera_interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Renders a virtual camera's view by finding, for each output pixel, the input pixel its ray hits,
// and copying that pixel. The setters store lens, pictures, view and position, and mark the pixel
// map stale when it may no longer fit. Update rebuilds a stale map through buildMap and lookAt,
// then copies, so frames with unchanged settings and geometry cost only the copy. SetLens and
// SetVideoParams must succeed before Update renders, and SetPosition takes its limits from the
// camera position given to SetVideoParams, so it belongs after that call.
constexpr IMV_LensDescription kLenses[] = {
    {"VLA18", 180.0F},
    {"VLB19", 190.0F},
    {"VLC21", 210.0F},
};

constexpr char kMarkerMagic[4] = {'V', 'L', 'M', 'K'};
constexpr std::size_t kMarkerBytes = 16;
// Five characters and the closing NUL.
constexpr std::size_t kLensCodeBytes = 6;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Distance from the centre of the lens circle, as a share of its radius, of a ray theta (radians) off
// the lens axis: the lens spreads the middle of its field over more pixels than its edge.
double lensRadius(double theta, double halfField)
{
    double const u = theta / halfField;
    // The slope falls from 1.3 on the axis to 0.7 at the edge, while 0 and 1 map to themselves: u
    // = 0.5 gives 0.5 * 1.15 = 0.575.
    return u * (1.3 - 0.3 * u);
}

// The planar and NV12 formats take the default, since one plane-0 sample is one byte; their chroma
// is handled in Update.
unsigned bytesPerPixel(unsigned long format)
{
    switch (format) {
    case IMV_CameraInterface::formatRGB24:
        return 3;
    case IMV_CameraInterface::formatRGB32:
        return 4;
    default:
        return 1;
    }
}

// The bytes of one line of plane 0.
std::int64_t lineBytes(IMV_Buffer const& buffer, unsigned long format)
{
    // A 24-bit RGB line of 640 pixels gives 1920 bytes; the other formats already state bytes.
    return format == IMV_CameraInterface::formatRGB24 ? std::int64_t{buffer.lineWidth} * 3 : buffer.lineWidth;
}

// Update indexes the pixels without further checks, so the used area must lie inside the lines
// here. A 64-pixel RGB32 picture at originX 0 needs a lineWidth of at least 256, an RGB24 one at
// least 64.
bool describesPicture(IMV_Buffer const* buffer, unsigned long format)
{
    return buffer != nullptr && buffer->pixels != nullptr && buffer->width > 0 && buffer->height > 0 &&
           buffer->originX >= 0 && buffer->originY >= 0 && buffer->originY + buffer->height <= buffer->lineCount &&
           std::int64_t{buffer->originX + buffer->width} * bytesPerPixel(format) <= lineBytes(*buffer, format);
}

// Leaves out the pixels address on purpose of reuse: a new frame in another buffer of the same
// shape keeps the map.
bool sameGeometry(IMV_Buffer const& a, IMV_Buffer const& b)
{
    return a.lineWidth == b.lineWidth && a.lineCount == b.lineCount && a.originX == b.originX &&
           a.originY == b.originY && a.width == b.width && a.height == b.height;
}

void clampPosition(float& value, float low, float high)
{
    value = std::clamp(value, low, high);
}

void wrapPosition(float& pan)
{
    // The remainder lies within -180..180, so 500 becomes 140 and 190 becomes -170.
    pan = static_cast<float>(std::remainder(pan, 360.0));
}

} // namespace

int IMV_CameraInterface::StaticGetLensDescriptionCount()
{
    return static_cast<int>(std::size(kLenses));
}

// Points at the static table, which lives as long as the program; StaticGetLensDescriptionCount
// gives its length.
IMV_LensDescription const* IMV_CameraInterface::StaticGetLensDescription()
{
    return kLenses;
}

int IMV_CameraInterface::SetLens(char const* lens)
{
    if (lens == nullptr)
        return lensMissing;
    for (IMV_LensDescription const& known : kLenses)
        if (std::strcmp(known.name, lens) == 0) {
            // Points into the static table, so the caller's string is not kept. The map depends on
            // the field of view and must be rebuilt; a refused code leaves the previous lens in
            // force.
            m_lens = &known;
            m_mapValid = false;
            return 0;
        }
    return lensUnknown;
}

int IMV_CameraInterface::SetVideoParams(IMV_Buffer* input, IMV_Buffer* output, unsigned long colourFormat,
                                        unsigned long, unsigned long cameraPosition)
{
    bool const knownFormat = colourFormat == formatRGB24 || colourFormat == formatRGB32 ||
                             colourFormat == formatYUV420 || colourFormat == formatNV12;
    // The position codes run from 0 to positionFloor, so one comparison rejects the rest. Refusal
    // comes before any assignment and keeps the earlier set-up whole.
    if (!knownFormat || cameraPosition > positionFloor || !describesPicture(input, colourFormat) ||
        !describesPicture(output, colourFormat))
        return videoRefused;
    m_input = input;
    m_output = output;
    m_format = colourFormat;
    m_position = cameraPosition;
    m_mapValid = false;
    return 0;
}

void IMV_CameraInterface::SetZoomLimits(float minimum, float maximum)
{
    // Sorting the two keeps the low bound at or below the high one, which std::clamp in
    // SetPosition requires. The current zoom is not limited again until the next SetPosition.
    m_zoomMinimum = std::min(minimum, maximum);
    m_zoomMaximum = std::max(minimum, maximum);
}

void IMV_CameraInterface::SetViewType(unsigned long view)
{
    m_view = view == viewPanoramic ? viewPanoramic : viewSingle;
    m_mapValid = false;
}

// The three pointers are read and written without a null check, so each must point to a value. On
// the ceiling with the default zoom limits, 500, -70 and 5 come back as 140, 0 and 40.
void IMV_CameraInterface::SetPosition(float* pan, float* tilt, float* zoom, unsigned long, unsigned long)
{
    clampPosition(*zoom, m_zoomMinimum, m_zoomMaximum);
    switch (m_position) {
    case positionCeiling:
        wrapPosition(*pan);
        clampPosition(*tilt, 0, 90);
        break;
    case positionFloor:
        wrapPosition(*pan);
        clampPosition(*tilt, -90, 0);
        break;
    default:
        clampPosition(*pan, -90, 90);
        clampPosition(*tilt, -90, 90);
        break;
    }
    // Compared after limiting, so a request beyond a limit that ends at the current position does
    // not cost a new map.
    if (*pan != m_pan || *tilt != m_tilt || *zoom != m_zoom)
        m_mapValid = false;
    m_pan = *pan;
    m_tilt = *tilt;
    m_zoom = *zoom;
}

bool IMV_CameraInterface::markersPresent() const
{
    // The negative test must precede the cast, which would turn a negative line size into a huge
    // one. A first line of at least 16 bytes lets GetMarkersInfo read the whole marker.
    return m_input != nullptr && m_input->pixels != nullptr && lineBytes(*m_input, m_format) >= 0 &&
           static_cast<std::size_t>(lineBytes(*m_input, m_format)) >= kMarkerBytes && m_input->lineCount > 0 &&
           std::memcmp(m_input->pixels, kMarkerMagic, sizeof kMarkerMagic) == 0;
}

int IMV_CameraInterface::GetMarkersInfo(char const* name, void* value, int* size)
{
    if (name == nullptr || value == nullptr || !markersPresent())
        return 1;
    std::uint8_t const* const marker = m_input->pixels + sizeof kMarkerMagic;
    if (std::strcmp(name, "RPL") == 0) {
        char code[kLensCodeBytes] = {};
        // Copies at most five characters, so the zeroed sixth byte ends the text even when the
        // picture's field has no NUL.
        std::memcpy(code, marker, kLensCodeBytes - 1);
        std::memcpy(value, code, kLensCodeBytes);
        // Counts the text with its NUL: 6 for "VLA18", 3 for a two-character code, although six
        // bytes are copied either way.
        if (size != nullptr)
            *size = static_cast<int>(std::strlen(code) + 1);
        return 0;
    }
    if (std::strcmp(name, "NavigationType") == 0) {
        // Byte 10 of the picture, widened to 32 bits. It is not checked against the known position
        // codes, so the caller may receive 0 to 255.
        std::int32_t const position = marker[kLensCodeBytes];
        std::memcpy(value, &position, sizeof position);
        if (size != nullptr)
            *size = sizeof position;
        return 0;
    }
    return 1;
}

// Turns a ray (x right, y down, z ahead) into an input pixel relative to the used area. The ray
// need not have unit length but must not be zero.
bool IMV_CameraInterface::lookAt(double dx, double dy, double dz, Source& source) const
{
    double axis = dz;
    double across = dy;
    // The lens axis points down from a ceiling, up from a floor and ahead from a wall; across is
    // the direction that becomes the picture's vertical.
    if (m_position == positionCeiling) {
        axis = dy;
        across = dz;
    } else if (m_position == positionFloor) {
        axis = -dy;
        across = dz;
    }
    double const length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Rounding can push the quotient just past 1, where acos gives no number; the clamp prevents
    // that.
    double const theta = std::acos(std::clamp(axis / length, -1.0, 1.0));
    double const halfField = radians(m_lens->fieldOfView / 2);
    if (theta > halfField)
        return false;
    double const phi = std::atan2(across, dx);
    // The lens circle fills the shorter side. For 256 x 256 and a 180-degree lens, a ray 45
    // degrees off the axis lands 0.575 * 128 = 73.6 pixels from the centre.
    double const radius = std::min(m_input->width, m_input->height) / 2.0 * lensRadius(theta, halfField);
    double const x = m_input->width / 2.0 + radius * std::cos(phi);
    double const y = m_input->height / 2.0 + radius * std::sin(phi);
    // A ray on the rim can give x = 256 in a 256-pixel picture; the clamp moves it to 255.
    source.x = std::clamp(static_cast<std::int32_t>(x), 0, m_input->width - 1);
    source.y = std::clamp(static_cast<std::int32_t>(y), 0, m_input->height - 1);
    return true;
}

void IMV_CameraInterface::buildMap()
{
    int const width = m_output->width;
    int const height = m_output->height;
    // Pixels start as outside the lens, and only rays that lookAt accepts replace the entry.
    m_map.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Source{-1, -1});
    double const pan = radians(m_pan);
    // Positive pitch looks up from the horizon; on the ceiling and the floor the tilt counts towards
    // the lens axis.
    double const up = radians(m_position == positionWall ? m_tilt : -m_tilt);
    double const halfField = radians(m_lens->fieldOfView / 2);
    // Zoom is the horizontal angle of view: 64 pixels at 90 degrees give a focal length of 32. The
    // cap at 170 keeps the tangent from running away near 180.
    double const focal = width / 2.0 / std::tan(radians(std::min(m_zoom, 170.0F)) / 2);
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u) {
            double dx = 0;
            double dy = 0;
            double dz = 0;
            if (m_view == viewPanoramic && m_position != positionWall) {
                double const azimuth = 2 * std::numbers::pi * (u + 0.5) / width + pan;
                // The top row looks near the edge of the field and the bottom row along the axis.
                // With 48 rows, row 47 has theta = halfField / 96. Tilt and zoom play no part
                // here.
                double const theta = halfField * (1 - (v + 0.5) / height);
                dx = std::sin(theta) * std::cos(azimuth);
                dz = std::sin(theta) * std::sin(azimuth);
                dy = m_position == positionCeiling ? std::cos(theta) : -std::cos(theta);
            } else {
                double x = (u + 0.5 - width / 2.0) / focal;
                double y = (v + 0.5 - height / 2.0) / focal;
                double z = 1;
                double pitch = up;
                if (m_view == viewPanoramic) {
                    // The wall's panorama: a half turn across, a quarter turn up and down.
                    double const azimuth = std::numbers::pi * ((u + 0.5) / width - 0.5);
                    double const elevation = std::numbers::pi / 2 * (0.5 - (v + 0.5) / height);
                    x = std::cos(elevation) * std::sin(azimuth);
                    y = -std::sin(elevation);
                    z = std::cos(elevation) * std::cos(azimuth);
                    // The wall panorama ignores tilt and zoom, but the pan below still turns it.
                    pitch = 0;
                }
                // Pitch turns the ray about the x axis before pan turns it about the vertical; the
                // other order would tilt the horizon once the camera pans.
                double const y1 = y * std::cos(pitch) - z * std::sin(pitch);
                double const z1 = y * std::sin(pitch) + z * std::cos(pitch);
                dx = x * std::cos(pan) + z1 * std::sin(pan);
                dz = -x * std::sin(pan) + z1 * std::cos(pan);
                dy = y1;
            }
            Source source{};
            if (lookAt(dx, dy, dz, source))
                m_map[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + static_cast<std::size_t>(u)] =
                    source;
        }
    // Copies the records, because the caller may change its own between frames; Update compares
    // against these.
    m_mapInput = *m_input;
    m_mapOutput = *m_output;
    m_mapValid = true;
}

int IMV_CameraInterface::Update()
{
    // The records belong to the caller and may have changed since SetVideoParams accepted them, so
    // they are checked again.
    if (m_lens == nullptr || m_input == nullptr || m_output == nullptr || !describesPicture(m_input, m_format) ||
        !describesPicture(m_output, m_format))
        return videoRefused;
    if (!m_mapValid || !sameGeometry(m_mapInput, *m_input) || !sameGeometry(m_mapOutput, *m_output))
        buildMap();
    IMV_Buffer const& in = *m_input;
    IMV_Buffer const& out = *m_output;
    unsigned const bytes = bytesPerPixel(m_format);
    std::int64_t const inLine = lineBytes(in, m_format);
    std::int64_t const outLine = lineBytes(out, m_format);
    bool const chroma = m_format == formatYUV420 || m_format == formatNV12;
    // Chroma starts after lineCount lines, not after the used height.
    std::uint8_t const* const inChroma = in.pixels + inLine * in.lineCount;
    std::uint8_t* const outChroma = out.pixels + outLine * out.lineCount;
    std::int64_t const inChromaLine = m_format == formatYUV420 ? inLine / 2 : inLine;
    std::int64_t const outChromaLine = m_format == formatYUV420 ? outLine / 2 : outLine;
    // Odd line counts round up: 5 luma lines have 3 chroma lines.
    std::int64_t const inChromaPlane = inChromaLine * ((in.lineCount + 1) / 2);
    std::int64_t const outChromaPlane = outChromaLine * ((out.lineCount + 1) / 2);
    for (int v = 0; v < out.height; ++v)
        for (int u = 0; u < out.width; ++u) {
            Source const source = m_map[static_cast<std::size_t>(v) * static_cast<std::size_t>(out.width) +
                                        static_cast<std::size_t>(u)];
            // Outside the lens the output keeps its earlier content, chroma included.
            if (source.x < 0)
                continue;
            int const sx = in.originX + source.x;
            int const sy = in.originY + source.y;
            int const ox = out.originX + u;
            int const oy = out.originY + v;
            std::memcpy(out.pixels + oy * outLine + std::int64_t{ox} * bytes, in.pixels + sy * inLine + std::int64_t{sx} * bytes,
                        bytes);
            // One chroma sample serves a 2 x 2 block, so it is written only from the block's even
            // corner, counted from the plane's start and not from the used area.
            if (!chroma || ox % 2 != 0 || oy % 2 != 0)
                continue;
            if (m_format == formatYUV420) {
                std::int64_t const from = (sy / 2) * inChromaLine + sx / 2;
                std::int64_t const to = (oy / 2) * outChromaLine + ox / 2;
                outChroma[to] = inChroma[from];
                outChroma[outChromaPlane + to] = inChroma[inChromaPlane + from];
            } else {
                // Rounds down to the first byte of an interleaved pair: column 37 reads bytes 36
                // and 37.
                std::int64_t const from = (sy / 2) * inChromaLine + (sx / 2) * 2;
                std::int64_t const to = (oy / 2) * outChromaLine + (ox / 2) * 2;
                outChroma[to] = inChroma[from];
                outChroma[to + 1] = inChroma[from + 1];
            }
        }
    return 0;
}
