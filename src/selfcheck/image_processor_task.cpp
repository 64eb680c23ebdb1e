// The image processing task: scaling, or halving with an optional conversion, on a worker thread.
#include "selfcheck/image_processor_task.h"

#include "image/image_scaler.h"

#include <algorithm>

dvrImageProcessorTask::dvrImageProcessorTask(int priority) : dvr::Task(priority)
{
}

dvrImageProcessorTask::~dvrImageProcessorTask() = default;

void dvrImageProcessorTask::setParameters(dvrImage const& image, int width, int height,
                                          std::optional<dvr::PixelFormat> format, bool halve)
{
    m_picture = image;
    if (halve) {
        m_scaler.reset();
        m_halvingSize = std::make_pair(width, height);
        m_targetFormat = format;
        return;
    }
    m_halvingSize.reset();
    m_targetFormat.reset();
    m_scaler = std::make_unique<dvrImageScaler>();
    dvr::PixelFormat const source = image.isOk() ? image.getPixelFormat() : dvr::PIXFMT_NONE;
    m_scaler->set(image.getWidth(), image.getHeight(), source, static_cast<unsigned>(std::max(width, 0)),
                  static_cast<unsigned>(std::max(height, 0)), format.value_or(source), true);
}

void dvrImageProcessorTask::execute()
{
    if (m_halvingSize)
        m_picture = m_picture.halveUntilMin(static_cast<unsigned>(std::max(m_halvingSize->first, 0)),
                                            static_cast<unsigned>(std::max(m_halvingSize->second, 0)));
    if (m_targetFormat)
        m_picture = m_picture.convert(*m_targetFormat);
    if (m_scaler)
        m_picture = m_scaler->scale(m_picture);
}
