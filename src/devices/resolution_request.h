// dvrResolutionRequest: one viewer's wish for the size of a camera's decoded pictures.
#pragma once

#include <cstdint>
#include <iosfwd>

// A wanted picture size in pixels. Any values are accepted, negative ones included; a camera decodes
// at the largest width and the largest height asked for (dvrCamera::getNeededResolution). A plain
// value; (0, 0) by default.
class dvrResolutionRequest {
public:
    dvrResolutionRequest() = default;
    dvrResolutionRequest(int w, int h) : m_w(w), m_h(h) {}

    int w() const { return m_w; }
    int h() const { return m_h; }

    bool operator==(dvrResolutionRequest const& other) const { return m_w == other.m_w && m_h == other.m_h; }
    bool operator!=(dvrResolutionRequest const& other) const { return !(*this == other); }

private:
    std::int32_t m_w = 0;
    std::int32_t m_h = 0;
};

// Writes "(w,h)" in decimal: "(1,5)", "(-1,-5)".
std::ostream& operator<<(std::ostream& out, dvrResolutionRequest const& request);
