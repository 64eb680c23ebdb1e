// dvrCodec_jpeg: baseline JPEG through libjpeg, in memory.
#pragma once

#include "codecs/codec.h"
#include "runtime/buffer_recycler.h"
#include "runtime/shared_object.h"

// The MJPG codec: every frame is a keyframe and no state is kept between frames, so any picture size
// may follow any other. Decoded pictures are RGB24 in memory from the codec's own pool. Corrupt input
// and libjpeg's fatal errors end the call with warnings, never the process. Owned by its caller, used
// by one thread at a time; separate codecs are independent.
class dvrCodec_jpeg : public dvrCodec {
public:
    explicit dvrCodec_jpeg(long role);
    ~dvrCodec_jpeg() override;

    bool init(unsigned, unsigned) override { return true; }
    bool isInitialized() const override { return true; }
    // Frames cut off early are completed with an end marker and decode.
    bool decode(unsigned char const* data, unsigned length, dvrImage& picture, std::optional<dvrTime> captureTime,
                unsigned* consumed, bool* keyframe) override;
    // Grows output as far as the compressed picture needs, however small the picture.
    bool encode(dvrImage const& picture, dvrDynamicBuffer<unsigned char>& output, bool* keyframe) override;

private:
    dvrSharedObject<dvrBufferRecycler> m_pool;
};
