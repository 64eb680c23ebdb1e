// DVR_FisheyeCameraInterface: the rendering state of one fisheye dewarper (parameters, lens
// projection, lens tables and dewarp tables) and its rendering of the single view.
#pragma once

#include "dewarp/dewarp_table.h"
#include "dewarp/dewarper_types.h"

#include <array>
#include <functional>

// Created and owned by a fisheye dewarper and used only by the thread that drives it. Angles are in
// degrees (zoom is the horizontal view angle); focal is in percent of the circle radius, radius in
// percent of half the plane height, center in percent of the plane's width and height.
//
// Tables are built when missing and kept for every following frame; whoever changes a parameter
// empties what it makes stale (the fisheye dewarper does).
class DVR_FisheyeCameraInterface {
public:
    using Projection = std::function<float(float distance, float focal)>;

    virtual ~DVR_FisheyeCameraInterface() = default;

    // Renders one frame from input into output, both of one pixel format (YUV420P, NV12 or RGB24 are
    // copied; other formats get tables but nothing is copied) with sizes that are multiples of 8.
    // Builds the missing tables first, one task per plane. Output pixels that see nothing keep their
    // value. Raises std::bad_alloc when a table cannot be allocated; tables stored before stay.
    void dewarpToSingle(DewarperBuffer* input, DewarperBuffer* output, DewarperMount mount);

    // The view matrix for a mount, position and output size.
    static math::Matrix4_template<float> viewMatrix(DewarperMount mount, float pan, float tilt, float zoom,
                                                    std::int32_t outputWidth, std::int32_t outputHeight);

    // Builds the lens table of the plane for an input picture of that format and height unless it is
    // present for the same pixel focal length and radius.
    void refreshLensTable(unsigned plane, dvr::PixelFormat format, int height);

    // Empties every dewarp-table slot; with lens, releases the lens tables as well.
    void discardTables(bool lens);

    DewarperBuffer* input = nullptr;
    DewarperBuffer* output = nullptr;
    DewarperView view = DEWARPER_VIEW_SINGLE;
    DewarperMount mount = DEWARPER_MOUNT_CEILING;
    float pan = 0;
    float tilt = 0;
    float zoom = 140;
    std::int32_t focal = 100;
    std::int32_t radius = 100;
    math::Vector_template<int> center{0, 0};
    Projection projection;
    std::array<LensTable, 3> lensTables;
    std::array<dvrSharedObject<DewarpTable>, 3> tables;
};
