// The areas of interest: editing their points, their text form, the pickers and the motion mask.
#include "devices/analytics_roi.h"

#include "image/motion_buffer.h"

#include <wx/debug.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

namespace analytics {

namespace {

// A line area holds the points closer than this to its polyline.
constexpr float s_lineBand = 0.02F;
// The starting values of the searches: larger than any distance met in picture coordinates.
constexpr float s_noEdge = 99999.0F;
constexpr float s_noVertex = 999999.0F;
constexpr float s_noMeanDistance = 20000.0F;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The piece read as one decimal number in the "C" form (leading white space, a sign, digits with at
// most one decimal point, an exponent), ending exactly at the end of the piece and within the float
// range; false for anything else. Hand-checked so that neither the process locale nor the other
// forms of strtof ("inf", "nan", hexadecimal) come in.
bool readNumber(std::string_view piece, float& value)
{
    std::size_t at = 0;
    while (at < piece.size() && isBlank(piece[at]))
        ++at;
    bool negative = false;
    if (at < piece.size() && (piece[at] == '+' || piece[at] == '-'))
        negative = piece[at++] == '-';
    std::size_t const start = at;
    std::size_t digits = 0;
    while (at < piece.size() && isDigit(piece[at]))
        ++at, ++digits;
    if (at < piece.size() && piece[at] == '.') {
        ++at;
        while (at < piece.size() && isDigit(piece[at]))
            ++at, ++digits;
    }
    if (digits == 0)
        return false;
    if (at < piece.size() && (piece[at] == 'e' || piece[at] == 'E')) {
        ++at;
        if (at < piece.size() && (piece[at] == '+' || piece[at] == '-'))
            ++at;
        std::size_t exponentDigits = 0;
        while (at < piece.size() && isDigit(piece[at]))
            ++at, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (at != piece.size())
        return false;
    // from_chars takes no "+", and takes the exponent's own sign itself.
    std::string_view const number = piece.substr(start);
    float parsed = 0;
    auto const [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

// One coordinate as "%.2f" writes it in the "C" locale.
void appendCoordinate(std::string& text, float value)
{
    std::array<char, 64> buffer{};
    auto const [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
                                            std::chars_format::fixed, 2);
    if (error != std::errc()) {
        // Only a float beyond 10^60 would not fit; a float never reaches that.
        wxFAIL_MSG("a coordinate does not fit its text");
        return;
    }
    text.append(buffer.data(), end);
}

} // namespace

Point ROI::getPoint(unsigned index) const
{
    if (index >= m_points.size()) {
        wxFAIL_MSG("area point index out of range");
        return {};
    }
    return m_points[index];
}

void ROI::setPoint(unsigned index, float x, float y)
{
    if (index >= m_points.size()) {
        wxFAIL_MSG("area point index out of range");
        return;
    }
    m_points[index] = {x, y};
}

void ROI::addPoint(float x, float y)
{
    if (m_points.size() < maxPoints)
        m_points.emplace_back(x, y);
}

void ROI::addPointAfter(unsigned index, Point const& p)
{
    if (index > m_points.size()) {
        wxFAIL_MSG("area point index out of range");
        return;
    }
    if (m_points.size() < maxPoints)
        m_points.insert(m_points.begin() + index, p);
}

void ROI::removePoint(unsigned index)
{
    if (index >= m_points.size()) {
        wxFAIL_MSG("area point index out of range");
        return;
    }
    m_points.erase(m_points.begin() + index);
}

void ROI::removeLastPoint()
{
    if (!m_points.empty())
        m_points.pop_back();
}

void ROI::clear()
{
    m_points.clear();
    m_title = dvr::UString();
}

void ROI::translate(float dx, float dy)
{
    translateLine(m_points, dx, dy);
}

Point* ROI::pointAt(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_points.size()) {
        wxFAIL_MSG("area point index out of range");
        return nullptr;
    }
    return &m_points[static_cast<std::size_t>(index)];
}

void ROI::translatepoint(int index, float dx, float dy)
{
    if (Point* const point = pointAt(index)) {
        point->x += dx;
        point->y += dy;
    }
}

void ROI::translatepoint(int index, float dx, float dy, Point const& min, Point const& max)
{
    Point* const point = pointAt(index);
    if (point == nullptr)
        return;
    // The lower bound first, so that bounds the wrong way round give the upper one.
    point->x = std::min(std::max(point->x + dx, min.x), max.x);
    point->y = std::min(std::max(point->y + dy, min.y), max.y);
}

unsigned ROI::getClosestPoint(Point const& p, float& distance) const
{
    float best = s_noVertex;
    unsigned result = 0;
    for (unsigned i = 0; i < m_points.size(); ++i) {
        float const d = pointDistance(m_points[i], p);
        if (d < best) {
            best = d;
            result = i;
        }
    }
    distance = best;
    return result;
}

Point ROI::getCenterOfMass() const
{
    return analytics::getCenterOfMass(m_points);
}

void ROI::increaseNodes()
{
    if (2 * m_points.size() > maxPoints)
        return;
    m_points = increaseLineSegments(m_points);
}

void ROI::decreaseNodes()
{
    m_points = decreaseLineSegments(m_points);
}

bool ROI::isPointInside(Point const& p) const
{
    if (isLine())
        return getShortestDistanceToEdge(*this, p) < s_lineBand;
    return analytics::isPointInside(m_points, p);
}

void ROI::readPointsFromString(dvr::UString const& text)
{
    m_points.clear();
    std::string_view const bytes = text.getUTF8();
    if (bytes.empty())
        return;
    bool haveX = false;
    float x = 0;
    std::size_t start = 0;
    while (start <= bytes.size() && m_points.size() < maxPoints) {
        std::size_t const comma = std::min(bytes.find(',', start), bytes.size());
        float value = 0;
        if (readNumber(bytes.substr(start, comma - start), value)) {
            if (haveX)
                m_points.emplace_back(x, value);
            else
                x = value;
            haveX = !haveX;
        }
        start = comma + 1;
    }
}

dvr::UString ROI::serializePoints() const
{
    std::string text;
    for (Point const& point : m_points) {
        if (!text.empty())
            text += ',';
        appendCoordinate(text, point.x);
        text += ',';
        appendCoordinate(text, point.y);
    }
    return dvr::UString::fromUTF8(text);
}

float getShortestDistanceToEdge(ROI const& area, Point const& p, unsigned* first, unsigned* second)
{
    std::vector<Point> const& points = area.getPoints();
    unsigned const n = area.pointCount();
    // A line has no closing edge; a closed area of one point has the edge (0, 0).
    unsigned const edges = area.isLine() ? (n > 0 ? n - 1 : 0) : n;
    float best = s_noEdge;
    for (unsigned i = 0; i < edges; ++i) {
        unsigned const next = i + 1 < n ? i + 1 : 0;
        float const d = distanceFromLine(points[i], points[next], p);
        if (d < best) {
            best = d;
            if (first != nullptr && second != nullptr) {
                *first = i;
                *second = next;
            }
        }
    }
    return best;
}

int getNearestAreaFromEdge(std::vector<ROI> const& areas, Point const& p, float maximum)
{
    float best = s_noEdge;
    int id = -1;
    for (ROI const& area : areas) {
        if (!area.isValid())
            continue;
        float const d = getShortestDistanceToEdge(area, p);
        if (d < best) {
            best = d;
            id = area.getId();
        }
    }
    return maximum >= best ? id : -1;
}

int getAreaUnderPoint(std::vector<ROI> const& areas, Point const& p)
{
    float best = s_noMeanDistance;
    int id = -1;
    for (ROI const& area : areas) {
        if (!area.isValid() || !area.isPointInside(p))
            continue;
        float sum = 0;
        for (Point const& vertex : area.getPoints())
            sum += pointDistance(p, vertex);
        float const mean = sum / static_cast<float>(area.pointCount());
        if (mean < best) {
            best = mean;
            id = area.getId();
        }
    }
    return id;
}

dvrMotion convertROIToMotionMask(ROI const& area, unsigned char inside, unsigned char outside)
{
    constexpr unsigned columns = dvrMotionBuffer::s_width;
    constexpr unsigned rows = dvrMotionBuffer::s_height;
    std::array<unsigned char, dvrMotionBuffer::s_cells> cells{};
    cells.fill(outside);
    if (area.isValid()) {
        for (unsigned r = 0; r < rows; ++r) {
            for (unsigned c = 0; c < columns; ++c) {
                // The cell's centre: half a cell (1/88 across, 1/72 down) past its corner.
                Point const centre(static_cast<float>(c) / static_cast<float>(columns) + 0.011363637F,
                                   static_cast<float>(r) / static_cast<float>(rows) + 0.013888889F);
                if (area.isPointInside(centre))
                    cells[r * columns + c] = inside;
            }
        }
    }
    return dvrMotion(new dvrMotionBuffer(cells.data(), false));
}

} // namespace analytics
