// dvrDewarper_fisheye: the dewarper of fisheye lenses, rendering by lookup tables of its own.
#pragma once

#include "dewarp/dewarper.h"

#include <memory>

class DVR_FisheyeCameraInterface;

// The fisheye kind (type 1, key "fisheyedewarper"). Its rendering state lives in one camera
// interface, made by the first initialize after construction or clean and dropped by clean. Offers the
// lenses "Equidistant", "Equisolid", "Orthographic" and "Stereographic" and the single view only.
// Threads as dvrDewarper.
class dvrDewarper_fisheye : public dvrDewarper {
public:
    dvrDewarper_fisheye();
    ~dvrDewarper_fisheye() override;

    dvr::UString getType() const override;
    void clean() override;
    void initialize(dvrImage const& picture) override;
    // Limits the position by view and mount (see the .cpp) and empties the dewarp tables when it
    // changed; without an interface the values stay.
    void applyPanTiltZoom(float& pan, float& tilt, float& zoom) override;
    DewarperType getDewarperType() override;
    void doDewarp() override;
    std::vector<dvr::UString> getLenses() const override;
    std::vector<DewarperView> getViews() const override;
    std::vector<DewarperMount> getMounts() const override;
    std::vector<DewarperExtras> getExtras() const override;

    // The rendering state; null while the dewarper is clean. For tests and diagnostics.
    DVR_FisheyeCameraInterface const* cameraInterface() const { return m_interface.get(); }

private:
    std::unique_ptr<DVR_FisheyeCameraInterface> m_interface;
};

// A new fisheye dewarper without identity, owned by the caller.
dvrDewarper* createFisheyeDewarper();
