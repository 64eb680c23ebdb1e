// analytics::TamperDetector_Object: the analytics kind that notices a covered, blurred or turned
// camera ("Tampering detector"); at most one per camera.
#pragma once

#include "devices/analytics_object.h"
#include "image/image.h"
#include "tools/time.h"

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace analytics {

// The grey-level statistics of one block of an analysed picture.
struct BlockResult {
    std::array<std::uint32_t, 256> histogram{}; // pixels per grey level
    double entropy = 0;
    std::uint32_t mean = 0; // mean grey level
};

// The statistics of one analysed picture: its 4 x 4 blocks row by row (index row * 4 + column), and
// the grey-level variance of the whole picture.
struct ImageResult {
    std::array<BlockResult, 16> blocks{};
    double variance = 0;
};

// The record of one run of a tamper detector; execute leaves it as it is: the detection is the
// object's.
struct TamperDetector_Result {
    bool detected = false;
};

// The sum of the first size counters.
std::uint32_t getHistogramSum(std::uint32_t const* histogram, unsigned size);
// The mean level of the first size counters, truncated; 0 for an empty histogram.
std::uint32_t getHistogramMean(std::uint32_t const* histogram, unsigned size);
// The entropy of a 256-level histogram, in units of ln p / 0.693; 0 with fewer than two levels.
double findEntropy(std::array<std::uint32_t, 256> const& histogram);
// Adds the top-left width x height grey pixels of the picture to the block's histogram; nothing
// when the region is wider or higher than the picture.
void findHistograms(dvrImage const& picture, unsigned width, unsigned height, BlockResult& block);
// Adds the 16 blocks of the grey picture (W / 4 x H / 4 pixels each; the last W mod 4 columns and
// H mod 4 rows belong to none) to the result's histograms and sets each block's mean.
void findMultipleHistograms(dvrImage const& picture, ImageResult& result);

// Type key "tamperdetector". Created by type key and owned by the object tree; the camera's capture
// thread runs it on the whole current picture (no area) under the camera's container mutex, resets
// come from the command thread.
//
// Every fifth picture is analysed on a grey copy fitted into 1024 x 1024 pixels. The statistics of
// the last 20 analysed pictures without tampering are the reference; a picture whose variance falls
// below a share of the reference's, or whose block entropies change (by more than 1.0) in more
// blocks than a limit, shows tampering; both limits follow "tamperdetector_sensitivity" (1 to 100,
// 100 never detects). Tampering that lasts more than "tamperdetector_minduration" seconds is
// detected; lasting more than twice as long, the detection is withdrawn and the view learnt anew.
// One analysed picture without tampering withdraws the detection and ends the wait.
class TamperDetector_Object : public BaseObject {
public:
    explicit TamperDetector_Object(dvrCore* core = nullptr);

    // The camera's current picture of this step.
    void setParams(dvrImage const& current);
    // One run over the picture given last, while enabled and given a usable picture (else nothing
    // changes, and the call is not counted). A reduced picture narrower or lower than 4 pixels has
    // empty blocks and is not analysed.
    void execute(TamperDetector_Result& result);

protected:
    // Forgets the reference and withdraws the detection; a pending alarm time stays.
    void onReset() override;

private:
    // The statistics of the reduced grey picture.
    static ImageResult analyse(dvrImage const& grey);
    // The decision on one analysed picture; the detection values to emit, in order (-1: none).
    std::array<int, 2> decide(ImageResult const& current);

    dvrImage m_current;         // capture thread only
    std::int32_t m_samples = 0; // counted calls; capture thread only
    std::mutex m_lock;          // guards the two below
    std::optional<dvrTime> m_alarmTime;
    std::deque<ImageResult> m_history; // newest first
};

} // namespace analytics
