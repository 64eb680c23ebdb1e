// dvrCameraFrameSettings: the integer settings of a camera that its capture thread reads for every
// frame, and dvrCameraPicture, a camera's picture as packed RGB.
#pragma once

#include "objects/setting_cache.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class dvrSettingSet;

// The per-frame settings, by their place in dvrCameraFrameSettings.
enum class dvrCameraFrameSetting : std::size_t {
    continuous,             // "continuous"
    recordMilliseconds,     // "recordmilliseconds"
    postFrames,             // "postframes"
    plateRecognition,       // "platerec"
    receivingImages,        // "receiving_images"
    receivingImagesTimeout, // "receiving_images_timeout"
};

// Kept current by the camera settings' change notifications, so that a frame costs no lookup by name;
// a setting the camera lacks reads 0. Owned by its camera; any thread.
class dvrCameraFrameSettings {
public:
    explicit dvrCameraFrameSettings(dvrSettingSet& settings)
        : cache(settings, {{"continuous", 0},
                           {"recordmilliseconds", 0},
                           {"postframes", 0},
                           {"platerec", 0},
                           {"receiving_images", 0},
                           {"receiving_images_timeout", 0}})
    {
    }

    int get(dvrCameraFrameSetting setting) const { return cache.get(static_cast<std::size_t>(setting)); }

private:
    dvrSettingCache cache; // in the order of dvrCameraFrameSetting
};

// A picture as packed 24-bit RGB, rows top down; not valid (isOk false) without a picture.
struct dvrCameraPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3 bytes
    bool isOk() const { return width > 0 && height > 0 && rgb.size() == static_cast<std::size_t>(width) * height * 3; }
};
