// dvrImageScaler: a scaling context kept for a stream of pictures of one size and format.
#pragma once

#include "image/image.h"

struct SwsContext;

// Scales pictures of one source size and format to one target size and format, keeping its libswscale
// context from one set to the next change of parameters. Owned by one user; not thread-safe.
class dvrImageScaler {
public:
    dvrImageScaler() = default;
    dvrImageScaler(dvrImageScaler const&) = delete;
    dvrImageScaler& operator=(dvrImageScaler const&) = delete;
    ~dvrImageScaler();

    // Chooses the scaling. With keepAspect the target shrinks to the source's proportions, each side
    // then rounded down to an even number. Parameters equal to the last ones keep the context;
    // otherwise a new one is made with the "scalealgorithm" flags (none when libswscale refuses).
    void set(unsigned sourceWidth, unsigned sourceHeight, dvr::PixelFormat sourceFormat, unsigned targetWidth,
             unsigned targetHeight, dvr::PixelFormat targetFormat, bool keepAspect);

    // The picture scaled, with its time, rows aligned to 16; the picture itself when it already has the
    // target size and format. Empty without a context, for an empty picture, and for a picture whose
    // size or format is not the source's given to set (never scaled with the wrong layout).
    dvrImage scale(dvrImage const& picture) const;

    unsigned getTargetWidth() const { return m_targetWidth; }
    unsigned getTargetHeight() const { return m_targetHeight; }

private:
    SwsContext* m_context = nullptr;
    bool m_keepAspect = false;
    unsigned m_sourceWidth = 0;
    unsigned m_sourceHeight = 0;
    dvr::PixelFormat m_sourceFormat = dvr::PIXFMT_NONE;
    unsigned m_targetWidth = 0;
    unsigned m_targetHeight = 0;
    dvr::PixelFormat m_targetFormat = dvr::PIXFMT_NONE;
};
