// The tamper detector kind.
#include "devices/analytics_tamper_detector.h"

#include "image/pixel_format.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace analytics {

namespace {

// Compares pictures of a camera with a rolling reference of earlier ones and reports a lasting
// change as tampering. setParams stores the picture, execute reduces every fifth one to a small
// grey copy, analyse turns that into a variance and 16 block entropies, and decide tests these
// against m_history and the waiting time in m_alarmTime. decide only returns the detection values;
// execute passes them to setDetected once m_lock is free. onReset empties the same history under
// that lock, so learning starts again.
dvrObject::Registrar<TamperDetector_Object> const TamperingDetectorRegistrar(dvr::US("tamperdetector"));

// Analysed pictures that make up the reference.
constexpr std::size_t sc_historyLength = 20;
// Every this many counted calls one is analysed; the counter restarts above sc_sampleWrap.
constexpr std::int32_t sc_sampleEvery = 5;
constexpr std::int32_t sc_sampleWrap = 5000;
// The reduced picture fits into this square.
constexpr unsigned sc_reducedSide = 1024;
// Blocks per side, and the smallest side that gives each block a pixel.
constexpr unsigned sc_blocksPerSide = 4;
// A block changes when its entropy differs from the reference's by more than this.
constexpr double sc_entropyChange = 1.0;

// Takes two passes, since the deviations need the finished mean. The picture must have pixels, or
// both divisions are 0 / 0; execute has turned away sides below 4 by then.
double varianceOf(dvrImage const& grey)
{
    unsigned const width = grey.getWidth();
    unsigned const height = grey.getHeight();
    std::uint8_t const* const pixels = grey.getPlane(0);
    int const lineSize = grey.getLinesize(0);
    auto const pixels32 = static_cast<std::uint32_t>(width * height);
    double sum = 0;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            sum += pixels[y * lineSize + x];
    double const mean = sum / pixels32;
    double squares = 0;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            double const deviation = pixels[y * lineSize + x] - mean;
            squares += deviation * deviation;
        }
    return squares / pixels32;
}

// Adds the width x height pixels from (left, top) to the block.
void countRegion(dvrImage const& grey, unsigned left, unsigned top, unsigned width, unsigned height, BlockResult& block)
{
    // No bounds check here: both callers keep the region within the picture.
    std::uint8_t const* const pixels = grey.getPlane(0);
    int const lineSize = grey.getLinesize(0);
    for (unsigned y = top; y < top + height; ++y)
        for (unsigned x = left; x < left + width; ++x)
            ++block.histogram[pixels[y * lineSize + x]];
}

} // namespace

std::uint32_t getHistogramSum(std::uint32_t const* histogram, unsigned size)
{
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < size; ++i)
        sum += histogram[i];
    return sum;
}

std::uint32_t getHistogramMean(std::uint32_t const* histogram, unsigned size)
{
    // 32 bits are enough for the blocks of a reduced picture: at most 256 x 256 pixels, so at most
    // 65536 * 255 = 16711680.
    std::uint32_t weighted = 0;
    std::uint32_t count = 0;
    for (unsigned i = 0; i < size; ++i) {
        weighted += i * histogram[i];
        count += histogram[i];
    }
    return count != 0 ? weighted / count : 0;
}

double findEntropy(std::array<std::uint32_t, 256> const& histogram)
{
    double const total = getHistogramSum(histogram.data(), 256);
    double entropy = 0;
    for (std::uint32_t const count : histogram) {
        // An unused level adds nothing, and log(0) would turn the sum into not-a-number. An empty
        // histogram skips every level, so its total of 0 is never divided by.
        if (count == 0)
            continue;
        // Two levels with half the pixels each give 2 * 0.5 * 0.6931 / 0.693, about 1.0002; a
        // block of one level gives 0.
        double const p = count / total;
        // The divisor is the rounded constant, not ln 2: stored references were made with it.
        entropy -= p * (std::log(p) / 0.693);
    }
    return entropy;
}

void findHistograms(dvrImage const& picture, unsigned width, unsigned height, BlockResult& block)
{
    if (!picture.isOk() || width > picture.getWidth() || height > picture.getHeight())
        return;
    countRegion(picture, 0, 0, width, height, block);
}

void findMultipleHistograms(dvrImage const& picture, ImageResult& result)
{
    unsigned const blockWidth = picture.isOk() ? picture.getWidth() / sc_blocksPerSide : 0;
    unsigned const blockHeight = picture.isOk() ? picture.getHeight() / sc_blocksPerSide : 0;
    for (unsigned row = 0; row < sc_blocksPerSide; ++row)
        for (unsigned column = 0; column < sc_blocksPerSide; ++column) {
            BlockResult& block = result.blocks[row * sc_blocksPerSide + column];
            if (blockWidth != 0 && blockHeight != 0)
                countRegion(picture, column * blockWidth, row * blockHeight, blockWidth, blockHeight, block);
            block.mean = getHistogramMean(block.histogram.data(), 256);
        }
}

TamperDetector_Object::TamperDetector_Object(dvrCore* core) : BaseObject(core, Type::TamperDetector)
{
    dvrSettingSet& settings = *getSettingSet();
    dvrSettingSet::Type const slider{DVR_SLIDER, DVR_VALUE_INT};
    settings.addToGroup(
        dvr::US("grp_analytics"), dvr::US("tamperdetector_sensitivity"), translated("Sensitivity"),
        translated("Smaller values mean more sensitivity: the smaller the value, the smaller changes are registered "
                   "as tampering.") +
            dvr::US("\n") +
            translated("If the tampering detector does trigger a false alarm, increase the sensitivity.") +
            dvr::US("\n") +
            translated("If the tampering detector does not trigger the alarm, decrease the sensitivity.") +
            dvr::US("\n") + translated("Usually an optimal value is between 20 - 50."),
        slider, {1, 100}, 0);
    // At 50 more than 8 changed blocks, or a variance below half the reference's average, count as
    // tampering.
    settings.setI(dvr::US("tamperdetector_sensitivity"), 50);
    settings.addToGroup(
        dvr::US("grp_analytics"), dvr::US("tamperdetector_minduration"), translated("Duration"),
        translated("This setting defines how many seconds of tampering must occur until an alarm is triggered."),
        slider, {1, 60}, 0);
    settings.setI(dvr::US("tamperdetector_minduration"), 5);
    settings.setI(dvr::US("analytic_needpreview"), 1);
    settings.setI(dvr::US("analytic_needarea"), 0);
}

void TamperDetector_Object::setParams(dvrImage const& current)
{
    // execute overwrites this member with its reduced grey copy, so each run needs a new picture
    // first.
    m_current = current;
}

void TamperDetector_Object::execute(TamperDetector_Result& /*result*/)
{
    if (!isEnabled() || !m_current.isOk())
        return;
    if (++m_samples % sc_sampleEvery != 0)
        return;
    // Reached only on multiples of five, so the restart happens at 5005 and the next analysed call
    // is again the fifth.
    if (m_samples > sc_sampleWrap)
        m_samples = 0;
    // The statistics read plane 0 as one byte per pixel, which is why the copy must be GRAY8.
    m_current =
        m_current.transform(sc_reducedSide, sc_reducedSide, true, dvr::GRAY8, false, false, false).removePadding();
    if (!m_current.isOk() || m_current.getWidth() < sc_blocksPerSide || m_current.getHeight() < sc_blocksPerSide)
        return;
    // The order matters: {1, 0} raises the detection and then withdraws it within the same run.
    for (int const value : decide(analyse(m_current)))
        if (value >= 0)
            setDetected(value);
}

void TamperDetector_Object::onReset()
{
    {
        // The inner scope frees the lock before setDetected runs, as in execute.
        std::lock_guard<std::mutex> const locker(m_lock);
        m_history.clear();
    }
    setDetected(0);
}

ImageResult TamperDetector_Object::analyse(dvrImage const& grey)
{
    // Starts from zeroed histograms, because the counting adds to what is there; the entropies can
    // follow only once the blocks are counted.
    ImageResult result;
    result.variance = varianceOf(grey);
    findMultipleHistograms(grey, result);
    for (BlockResult& block : result.blocks)
        block.entropy = findEntropy(block.histogram);
    return result;
}

std::array<int, 2> TamperDetector_Object::decide(ImageResult const& current)
{
    // The detection is set by the caller after the lock is released, so that slots of the
    // detection signal may use the object again.
    std::array<int, 2> emit{-1, -1};
    std::lock_guard<std::mutex> const locker(m_lock);
    // The first 20 analysed pictures, about 100 counted calls, enter the reference untested, and
    // the detection stays as it was.
    if (m_history.size() < sc_historyLength) {
        m_history.push_front(current);
        return emit;
    }

    std::array<double, 16> entropies{};
    double variance = 0;
    for (ImageResult const& entry : m_history) {
        for (std::size_t b = 0; b < entropies.size(); ++b)
            entropies[b] += entry.blocks[b].entropy;
        variance += entry.variance;
    }
    double const entries = static_cast<double>(m_history.size());
    int changed = 0;
    // A change in either direction counts, whether the block lost detail or gained it.
    for (std::size_t b = 0; b < entropies.size(); ++b)
        if (std::abs(entropies[b] / entries - current.blocks[b].entropy) > sc_entropyChange)
            ++changed;

    dvrSettingSet const& settings = *getSettingSet();
    int const sensitivity = settings.getI(dvr::US("tamperdetector_sensitivity"));
    // The limit is truncated: 30 gives 4.8, so 4, and five changed blocks are needed. Below 7 it
    // would be 0; the floor of 1 keeps a single changed block from being enough.
    int const blockLimit = std::max(1, static_cast<int>(sensitivity / 100.0 * 16));
    // With sensitivity 30 and an average variance of 1000 the limit is 700. Truncation makes it 0
    // for a nearly flat reference, which leaves the decision to the entropies.
    auto const varianceLimit = static_cast<std::int64_t>((100 - sensitivity) * (variance / entries) / 100);
    bool const tampered = static_cast<double>(varianceLimit) > current.variance || changed > blockLimit;
    // Only pictures without tampering enter the reference, so a covered view is not learnt during
    // the wait, while slow changes of light are followed. Dropping the oldest first keeps the size
    // at 20.
    if (!tampered) {
        m_history.pop_back();
        m_history.push_front(current);
        m_alarmTime.reset();
        emit[0] = 0;
        return emit;
    }

    dvrTime const duration(settings.getI(dvr::US("tamperdetector_minduration")));
    dvrTime const now = dvrTime::now();
    // Set by the first tampered picture and kept by later ones, so the wait is not extended by
    // each of them.
    if (!m_alarmTime)
        m_alarmTime = now + duration;
    if (*m_alarmTime < now)
        emit[0] = 1;
    // With 5 seconds and tampering from time 0, pictures after 5 emit 1, and one after 10 also
    // emits 0 and empties the reference, so the next 20 analysed pictures become the new normal
    // view. The duration is read anew on each run, so a changed setting moves this second limit
    // but not the alarm time already set.
    if (*m_alarmTime + duration < now) {
        m_history.clear();
        emit[1] = 0;
    }
    return emit;
}

} // namespace analytics
