// What the global settings ask of the video decoder: whether hardware decoding is available.
#pragma once

// The decoder built on the multimedia library.
//
// FIXME: the codec subsystem brings the decoder itself; until then this holds only its capability
// query.
class dvrCodec_ffmpeg {
public:
    // Whether hardware decoding through Quick Sync is available: never in this build.
    static bool hasIntelQuickSyncSupport() { return false; }
};
