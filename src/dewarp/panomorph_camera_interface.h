// IMV_CameraInterface: the panomorph lens library of the panomorph dewarper: the lenses it knows, the
// markers it reads from a picture, and the rendering of a virtual camera's view of the lens picture.
#pragma once

#include <cstdint>
#include <vector>

// A picture as the library reads and writes it. lineWidth is the plane-0 line size in bytes, in
// pixels for packed 24-bit RGB; the used area starts at (originX, originY). pixels is the first byte
// of plane 0; the chroma of planar YUV 4:2:0 and NV12 follows plane 0 directly (lineWidth x lineCount
// bytes later), with lines of half (YUV 4:2:0) or the whole (NV12) plane-0 line width. The caller owns
// the memory and keeps it valid while the library may render.
struct IMV_Buffer {
    std::int32_t lineWidth = 0;
    std::int32_t lineCount = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t* pixels = nullptr;
};

// One lens the library knows: its code (the text a picture's "RPL" marker gives, at most 5
// characters) and its full field of view in degrees.
struct IMV_LensDescription {
    char const* name;
    float fieldOfView;
};

// One virtual camera over the picture of a panomorph lens. Set up with SetLens and SetVideoParams,
// then positioned and rendered frame by frame. Owned and used by one thread; the static functions may
// run on any thread. Angles are in degrees.
//
// Markers: a picture may carry the lens code and the camera position in its first 16 bytes of plane
// 0: "VLMK", the lens code NUL-padded to 6 bytes, the camera-position code as one byte, 5 bytes 0.
class IMV_CameraInterface {
public:
    // Results of SetLens.
    static constexpr int lensUnknown = 7;
    static constexpr int lensMissing = 11;
    // Result of SetVideoParams and Update for pictures they cannot work on.
    static constexpr int videoRefused = 5;
    // Colour-format codes.
    static constexpr unsigned long formatNone = 257;
    static constexpr unsigned long formatRGB24 = 260;
    static constexpr unsigned long formatRGB32 = 261;
    static constexpr unsigned long formatYUV420 = 267;
    static constexpr unsigned long formatNV12 = 281;
    // Camera-position codes.
    static constexpr unsigned long positionWall = 0;
    static constexpr unsigned long positionCeiling = 1;
    static constexpr unsigned long positionFloor = 2;
    // View codes.
    static constexpr unsigned long viewSingle = 0;
    static constexpr unsigned long viewQuad = 1;
    static constexpr unsigned long viewPanoramic = 2;

    IMV_CameraInterface() = default;
    ~IMV_CameraInterface() = default;
    IMV_CameraInterface(IMV_CameraInterface const&) = delete;
    IMV_CameraInterface& operator=(IMV_CameraInterface const&) = delete;

    static int StaticGetLensDescriptionCount();
    static IMV_LensDescription const* StaticGetLensDescription();

    // 0 when the library knows the lens code; lensMissing for a null code, lensUnknown otherwise.
    int SetLens(char const* lens);
    // Keeps the two record addresses for every later Update. 0 when both records describe pictures
    // (positive sizes within their lines, pixels given) and the format and position codes are known;
    // videoRefused otherwise.
    int SetVideoParams(IMV_Buffer* input, IMV_Buffer* output, unsigned long colourFormat, unsigned long reserved,
                       unsigned long cameraPosition);
    void SetZoomLimits(float minimum, float maximum);
    // An unknown view code renders as the single view; quad renders as single too.
    void SetViewType(unsigned long view);
    // Limits the position to what the lens and the camera position allow and writes the accepted
    // values back: zoom within the limits; pan wrapped for ceiling and floor and within -90..90 on a
    // wall; tilt 0..90 on the ceiling (90 looks along the lens axis), -90..0 on the floor, -90..90 on
    // a wall. The last two values are not used.
    void SetPosition(float* pan, float* tilt, float* zoom, unsigned long, unsigned long);
    // 0 when the current input picture carries the marker and its value was written: "RPL" the lens
    // code as text into at least 6 bytes, "NavigationType" the camera-position code as a 32-bit
    // integer. *size receives the bytes written. Non-zero for other names and pictures without markers.
    int GetMarkersInfo(char const* name, void* value, int* size);
    // Renders the input picture into the output picture; parts of the view outside the lens's field
    // stay as they were. Non-zero before a successful set-up.
    int Update();

private:
    struct Source {
        std::int32_t x;
        std::int32_t y;
    };
    bool markersPresent() const;
    void buildMap();
    bool lookAt(double dx, double dy, double dz, Source& source) const;

    IMV_LensDescription const* m_lens = nullptr;
    IMV_Buffer* m_input = nullptr;
    IMV_Buffer* m_output = nullptr;
    unsigned long m_format = formatNone;
    unsigned long m_position = positionFloor;
    unsigned long m_view = viewSingle;
    float m_zoomMinimum = 40;
    float m_zoomMaximum = 180;
    float m_pan = 0;
    float m_tilt = 0;
    float m_zoom = 90;
    // Input pixel of each output pixel ({-1, -1}: outside the lens), for the geometry it was made for.
    std::vector<Source> m_map;
    bool m_mapValid = false;
    IMV_Buffer m_mapInput;
    IMV_Buffer m_mapOutput;
};
