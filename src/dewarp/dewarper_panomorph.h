// dvrDewarper_panomorph: the dewarper of panomorph lenses, rendering through the panomorph lens
// library.
#pragma once

#include "dewarp/dewarper.h"
#include "dewarp/panomorph_camera_interface.h"

#include <memory>

// The panomorph kind (type 0, key "panomorphdewarper"). It configures one library instance for the
// current input and output pictures, made by the first initialize after construction or clean and
// dropped by clean, and follows the lens and camera position that a picture's markers report: a lens
// code is taken only when it names a lens the library knows. Offers the library's lenses, the single
// and panoramic views, the ceiling, wall and floor mounts and no extras. Threads as dvrDewarper;
// getLenses may run on any thread.
class dvrDewarper_panomorph : public dvrDewarper {
public:
    dvrDewarper_panomorph();
    ~dvrDewarper_panomorph() override;

    dvr::UString getType() const override;
    void clean() override;
    // Rewrites the library's two picture records from the descriptions; without an instance, makes
    // one and sets it up (lens, video parameters, zoom limits, view). A lens or video parameters the
    // library refuses leave the dewarper clean until the next frame tries again.
    void initialize(dvrImage const& picture) override;
    // The library's accepted position replaces the values; without an instance they stay.
    void applyPanTiltZoom(float& pan, float& tilt, float& zoom) override;
    DewarperType getDewarperType() override;
    // Adopts a lens or mount that the picture's markers report (the frame then renders nothing), then
    // renders; a failing rendering cleans.
    void doDewarp() override;
    std::vector<dvr::UString> getLenses() const override;
    std::vector<DewarperView> getViews() const override;
    std::vector<DewarperMount> getMounts() const override;
    std::vector<DewarperExtras> getExtras() const override;

    // Whether a library instance is set up. For tests and diagnostics.
    bool isPrepared() const { return m_camera != nullptr; }

private:
    std::unique_ptr<IMV_CameraInterface> m_camera;
    IMV_Buffer m_input;
    IMV_Buffer m_output;
};

// The codes the library takes: the camera position of a mount (floor 2, ceiling 1, wall 0, any other
// 2), the colour format of a picture format (RGB24 260, RGB32 261, YUV420P 267, NV12 281, any other
// 257) and the view (panoramic 2, quad 1, any other 0); the mount of a camera-position code (1
// ceiling, 0 wall, any other floor).
unsigned long panomorphPositionCode(DewarperMount mount);
unsigned long panomorphColourFormat(dvr::PixelFormat format);
unsigned long panomorphViewCode(DewarperView view);
DewarperMount panomorphMountOf(std::int32_t positionCode);

// A new panomorph dewarper without identity, owned by the caller.
dvrDewarper* createPanomorphDewarper();
