// dvr::LinkFacts: what a recorder link learns about the remote recorder at and after its login.
#pragma once

#include "tools/time.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace dvr {

// The facts one link holds about its remote recorder: the features of its last "features" answer,
// the clock difference of the last ping answer, the two-person state of the link's login, the number
// of cameras of the last camera list and the view position the time request last reported. Owned by
// the link (dvrDevice_client). The client thread writes them from the answers, the thread that opens
// a link forgets the features (under the link's connection mutex), any thread reads. Its lock guards
// the features, the clock difference and the view position and is taken last: nothing is taken under
// it. The two-person state and the camera count are atomics.
class LinkFacts {
public:
    LinkFacts() = default;
    LinkFacts(LinkFacts const&) = delete;
    LinkFacts& operator=(LinkFacts const&) = delete;

    void setFeatures(std::set<std::string> features);
    bool supportsFeature(std::string const& name) const;

    // The remote clock minus the local one, in s; 0 before any.
    double timeDiff() const;
    void setTimeDiff(double seconds);

    bool isDualAuthorized() const { return m_dualAuthorized.load(); }
    void setDualAuthorized(bool authorized) { m_dualAuthorized.store(authorized); }

    int cameraCount() const { return m_cameraCount.load(); }
    void resetCameraCount() { m_cameraCount.store(0); }
    void countCamera() { m_cameraCount.fetch_add(1); }

    // Zero until the first report.
    dvrTime serverViewPos() const;
    void setServerViewPos(dvrTime position);

private:
    mutable std::mutex m_lock; // guards the three below
    std::set<std::string> m_features;
    double m_timeDiff = 0;
    dvrTime m_serverViewPos;
    std::atomic<bool> m_dualAuthorized{false};
    std::atomic<int> m_cameraCount{0};
};

} // namespace dvr
