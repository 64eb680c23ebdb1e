// Helpers of the codec tests: the picture settings without global settings, test pictures, and
// compressed frames made at run time with libavcodec's own encoders.
#pragma once

#include "image/image.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "runtime/service.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace codec_test {

struct CodecFixture {
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> settings;
};

// An RGB24 picture with a smooth diagonal gradient that lossy codecs keep well; shift moves it.
dvrImage gradient(unsigned width, unsigned height, unsigned shift = 0);

// Mean absolute difference of the two pictures' RGB24 bytes; a large value when sizes differ.
double meanDifference(dvrImage const& a, dvrImage const& b);

// Frames of the gradient picture encoded by the named libavcodec encoder (pixel format given by
// its libavutil name), one entry per packet (frame i shifted by i), with headers in band where the
// encoder puts them there; streamHeader, when given, receives the encoder's out-of-band header
// (libavcodec's extradata). Empty when the encoder is missing.
std::vector<std::vector<unsigned char>> encodeFrames(std::string const& encoder, char const* pixelFormat,
                                                     unsigned width, unsigned height, int count,
                                                     std::vector<unsigned char>* streamHeader = nullptr);

// The standard output of a program run with these arguments (the first names the program, looked up
// on PATH), each handed over as one argument; no value when it cannot be started or exits non-zero.
std::optional<std::string> runProgram(std::vector<std::string> const& arguments);

} // namespace codec_test
