// dvrImageProcessorTask: one picture scaled, or halved and converted, on a worker thread of the task
// scheduler.
#pragma once

#include "image/image.h"
#include "runtime/task.h"

#include <memory>
#include <optional>
#include <utility>

class dvrImageScaler;

// Turns its picture into another when the scheduler runs it: either scales it into a requested box
// keeping its proportions, optionally into another pixel format (scaling mode), or halves it while it
// stays at or above a minimum size and optionally converts it (halving mode). The owner sets the
// parameters, pushes the task, waits for DVR_NOTIFY_TASK_DONE and then reads picture(). Not
// thread-safe: the owner touches it only while the scheduler does not run it. Sizes in pixels.
class dvrImageProcessorTask : public dvr::Task {
public:
    explicit dvrImageProcessorTask(int priority);
    ~dvrImageProcessorTask() override;

    // The picture becomes image (shared, not copied). halve true: halving mode with the minimum size
    // width x height and, when format holds one, conversion to it afterwards; any scaler goes. halve
    // false: scaling mode into width x height keeping the source's proportions, into format or the
    // source's own; halving and conversion are cleared.
    void setParameters(dvrImage const& image, int width, int height, std::optional<dvr::PixelFormat> format,
                       bool halve);
    // Halves, then converts, then scales, as configured; without parameters the picture stays. An
    // empty picture passes through the picture operations unchanged.
    void execute() override;

    // The input before execute, the result after it.
    dvrImage const& picture() const { return m_picture; }

private:
    dvrImage m_picture;
    std::unique_ptr<dvrImageScaler> m_scaler;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_halvingSize;
    std::optional<dvr::PixelFormat> m_targetFormat;
};
