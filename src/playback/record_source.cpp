// Record sources: their text form and ordering.
#include "playback/record_source.h"

#include "playback/record_frame_caches.h"
#include "tools/camera_id.h"

#include <string>
#include <utility>

namespace {

dvr::UString textForm(dvr::UString const& location, dvr::UString const& parameters)
{
    std::string text;
    for (char const c : location.getUTF8()) {
        if (c == '|' || c == '\\')
            text += '\\';
        text += c;
    }
    if (!parameters.empty()) {
        text += '|';
        text += parameters.getUTF8();
    }
    return dvr::UString::fromUTF8(text);
}

} // namespace

dvrRecordSource::dvrRecordSource(dvr::UString location, dvr::UString parameters)
    : m_location(std::move(location)), m_parameters(std::move(parameters)), m_text(textForm(m_location, m_parameters))
{
}

void dvrRecordSource::queryStreams(std::set<dvrCameraID>&) const
{
}

void dvrRecordSource::getFrameCache(dvrSharedObject<dvrFrameCache const>& cache) const
{
    dvr::service<dvr::RecordFrameCaches>().findFrameCache(*this, cache);
}

bool dvrRecordSource::operator<(dvrRecordSource const& other) const
{
    return m_text.getUTF8() < other.m_text.getUTF8();
}

bool dvrRecordSource::operator==(dvrRecordSource const& other) const
{
    return m_text.getUTF8() == other.m_text.getUTF8();
}
