// The timing runs of picture halving and of the motion difference ("doCalcDiff", "HalveBuf_byte",
// "HalveBuf_word", "HalveBuf_SSE2"), registered by the built-in picture checks.
#pragma once

#include "runtime/speed_test.h"

#include <cstdint>

struct PictureRecord;

namespace performance {

// Two motion differences per call, pictures 11 and 252 each against picture 0, over 256
// pseudo-random pictures of width x height pixels, 2 bytes each (1024 x 768, 384 MiB, for the
// daemon's run). Pictures whose memory cannot be had make the difference 0.
class SpeedTestdoCalcDiff final : public SpeedTest {
public:
    explicit SpeedTestdoCalcDiff(std::int32_t width = 1024, std::int32_t height = 768);
    ~SpeedTestdoCalcDiff() override;

protected:
    void doRun() override;
    void doInit() override;
    void doDeinit() override;

private:
    std::int32_t const m_width;
    std::int32_t const m_height;
    PictureRecord* m_img = nullptr;
};

// One halving per call of a width x height plane (1920 x 1080 for the daemon's runs; the width a
// multiple of 16, the height even) at
// the start of a buffer of a planar 4:2:0 picture's size into the half-size plane that ends the
// buffer, with one of the three halving variants. The buffer's bytes are left as allocated.
class SpeedTestHalveBuf : public SpeedTest {
public:
    enum class Variant { Byte, Word, SSE2 };

    SpeedTestHalveBuf(Variant variant, std::int32_t width, std::int32_t height);
    ~SpeedTestHalveBuf() override;

protected:
    void doRun() override;
    void doInit() override;
    void doDeinit() override;

private:
    Variant const m_variant;
    std::int32_t const m_width;
    std::int32_t const m_height;
    unsigned char* m_buffer = nullptr;
};

class SpeedTestHalveBuf_byte final : public SpeedTestHalveBuf {
public:
    explicit SpeedTestHalveBuf_byte(std::int32_t width = 1920, std::int32_t height = 1080)
        : SpeedTestHalveBuf(Variant::Byte, width, height)
    {
    }
};

class SpeedTestHalveBuf_word final : public SpeedTestHalveBuf {
public:
    explicit SpeedTestHalveBuf_word(std::int32_t width = 1920, std::int32_t height = 1080)
        : SpeedTestHalveBuf(Variant::Word, width, height)
    {
    }
};

class SpeedTestHalveBuf_SSE2 final : public SpeedTestHalveBuf {
public:
    explicit SpeedTestHalveBuf_SSE2(std::int32_t width = 1920, std::int32_t height = 1080)
        : SpeedTestHalveBuf(Variant::SSE2, width, height)
    {
    }
};

} // namespace performance
