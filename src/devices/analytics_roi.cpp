// Reading and writing the points of an analytics area.
#include "devices/analytics_roi.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace analytics {

namespace {

// The number in field (white space around it allowed); false when it holds anything else.
bool parseValue(std::string const& field, double& value)
{
    char const* const begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(value))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

} // namespace

void ROI::clear()
{
    m_points.clear();
    m_title = dvr::UString();
}

bool ROI::readPointsFromString(dvr::UString const& text)
{
    m_points.clear();
    std::string const& bytes = text.getUTF8();
    if (bytes.empty())
        return true;
    std::vector<double> values;
    std::size_t start = 0;
    bool whole = true;
    while (start <= bytes.size()) {
        std::size_t const comma = std::min(bytes.find(',', start), bytes.size());
        double value = 0;
        if (!parseValue(bytes.substr(start, comma - start), value)) {
            whole = false;
            break;
        }
        values.push_back(value);
        start = comma + 1;
    }
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        m_points.push_back({values[i], values[i + 1]});
    return whole && values.size() % 2 == 0;
}

dvr::UString ROI::writePointsToString() const
{
    std::string text;
    for (Point const& point : m_points) {
        char pair[64];
        std::snprintf(pair, sizeof pair, "%s%.2f,%.2f", text.empty() ? "" : ",", point.x, point.y);
        text += pair;
    }
    return dvr::UString::fromUTF8(text);
}

} // namespace analytics
