// dvrDewarper: the base of the dewarpers that turn a fisheye or panomorph picture into the view of a
// virtual camera that pans, tilts and zooms, with the registry of the kinds and the operations that
// make, find, remove and clone dewarpers by target.
#pragma once

#include "dewarp/dewarper_types.h"
#include "image/image.h"
#include "objects/object.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"
#include "tools/camera_id.h"
#include "tools/geometry.h"
#include "tools/vector.h"

#include <chrono>
#include <functional>
#include <vector>

// A dewarper: its configuration lives in hidden settings of its object ("viewmode", "mounttype",
// "lens", "target", "radius", "focal", "centerx", "centery", the not-saved camera hint and "enabled",
// and the saved position "posx", "posy", "posz"); the current position (pan, tilt, zoom in degrees,
// zoom being the horizontal view angle) and its speeds (degrees per second) live in memory.
//
// Objects of the tree are owned by the core through handles; clones made for clip export are owned
// by their handles alone. A dewarper has no lock of its own: one thread at a time drives it (setOutput,
// dewarp and the position calls); settings go through the set's lock and may be read anywhere. The
// registry is filled by static objects before main and only read afterwards.
class dvrDewarper : public dvrObject {
public:
    using Creator = std::function<dvrDewarper*()>;

    dvrDewarper();
    // Disconnects every slot of enabledSignal, waiting for running deliveries, and lets the output
    // picture go. Kinds release their own state first.
    ~dvrDewarper() override;

    dvr::UString getType() const override;

    // Settings. Setters go through the set's command path, so a "set" line is issued every time.
    void setTarget(dvr::UString const& target);
    dvr::UString getTarget() const;
    // Stores the lens name and cleans the dewarper, also when the name did not change.
    void setLens(dvr::UString const& lens);
    dvr::UString getLens() const;
    void setCameraHint(dvrCameraID const& camera);
    dvrCameraID getCameraHint() const;
    // Stores the flag, then emits enabledSignal with it on the calling thread (also when unchanged).
    void setEnabled(bool enabled);
    bool isEnabled() const;
    // Radius in percent of half the picture height, focal length in percent of the radius, centre in
    // percent of the picture's width and height. These do not clean: the kinds read them per frame.
    void setRadius(int radius);
    int getRadius() const;
    void setFocal(int focal);
    int getFocal() const;
    void setCenter(math::Vector_template<int> const& center);
    math::Vector_template<int> getCenter() const;
    // View and mount store their key text and clean the dewarper.
    void setDewarperView(DewarperView view);
    DewarperView getDewarperView() const;
    void setDewarperMount(DewarperMount mount);
    DewarperMount getDewarperMount() const;
    // The saved position.
    void getPanTiltZoom(int& pan, int& tilt, int& zoom) const;

    // Position.

    // The current position becomes these values; nothing is saved.
    void setPanTiltZoom(int pan, int tilt, int zoom);
    void setPanTiltZoomSpeeds(int pan, int tilt, int zoom);
    // The current position becomes the saved one.
    void loadPosition();
    // Stores each axis of the current position, truncated toward zero, when it differs from the saved
    // value; an unchanged axis issues no "set" command.
    void savePosition();
    // Moves the position by the speeds over the steady time elapsed since the last update and hands
    // it to the kind, which may limit it.
    void setPosition();
    // Selects the kind's first lens when it offers any, then saves the position. Called once after a
    // dewarper was made and configured.
    void init();

    // Per frame.

    // Makes a cleared output picture of that size and format when either differs from the current
    // one (and cleans the dewarper); in every case clears the output picture: all bytes 0, then the
    // chroma planes of YUV420P 0x7F.
    void setOutput(math::Size_template<int> const& size, dvr::PixelFormat format);
    // The dewarped picture, sharing the output picture's pixels (the next setOutput clears them and
    // the next dewarp overwrites them); the input itself when a size of the input or output is not a
    // multiple of 8, the formats differ, or setOutput was never called.
    dvrImage dewarp(dvrImage const& input);
    // The output size for a picture of that aspect (width / height) within the bounds, both sides
    // made multiples of 8 (rounded up by a full 8 when either was not).
    static math::Size_template<int> getOutputSize(float aspect, math::Size_template<int> const& bounds);

    // The kinds.

    virtual void clean() = 0;
    // Fills the input description from the picture; kinds call this first, then prepare themselves.
    virtual void initialize(dvrImage const& picture);
    // The kind may limit the position in place.
    virtual void applyPanTiltZoom(float& pan, float& tilt, float& zoom) = 0;
    virtual DewarperType getDewarperType() = 0;
    virtual void doDewarp() = 0;
    virtual std::vector<dvr::UString> getLenses() const = 0;
    virtual std::vector<DewarperView> getViews() const = 0;
    virtual std::vector<DewarperMount> getMounts() const = 0;
    virtual std::vector<DewarperExtras> getExtras() const = 0;

    // Registry. The first registration of a type wins.
    static void registerDewarperCreatorFunc(DewarperType type, Creator creator);
    static void registerDewarperName(DewarperType type, dvr::UString const& key);
    // The types with a creator, ascending.
    static std::vector<DewarperType> getAvailableDewarpers();

    // Dewarpers of the core's object tree (found through dvr::DewarperObjectTree, made and removed by
    // the console through dvr::CoreServices). Each returns an empty handle when nothing fits.

    // A new dewarper of the kind in the tree ("add" with its type key and a new UUID), configured for
    // the target, view and mount and init'ed; empty when the type has no creator or key, or the add
    // left no dewarper under the new name.
    static dvrSharedObject<dvrDewarper> createDewarperForTarget(dvr::UString const& target, DewarperType type,
                                                                DewarperView view, DewarperMount mount);
    static dvrSharedObject<dvrDewarper> findDewarperForTarget(dvr::UString const& target);
    // Deletes ("del" with the name) every dewarper of the target.
    static void removeDewarperFromTarget(dvr::UString const& target);
    // A free-standing copy of the first enabled dewarper configured for the camera whose target is
    // not among the taken ones: same mount, view, focal length, radius, centre and target, the source's
    // saved position as its current one, and the kind's first lens. Not in the tree, never saved.
    static dvrSharedObject<dvrDewarper> cloneDewarperFromCamera(dvrCameraID const& camera,
                                                                std::vector<dvr::UString> const& takenTargets);

    // Emitted by setEnabled with the new flag.
    dvr::Signal<bool> enabledSignal;

protected:
    DewarperBuffer& inputBuffer() { return m_input; }
    DewarperBuffer& outputBuffer() { return m_output; }

private:
    static void describe(dvrImage const& picture, DewarperBuffer& buffer);
    bool inputChanged(dvrImage const& work) const;
    bool canWork() const;
    // savePosition, at most once a second while the position moves by its speeds.
    void savePositionDebounced();

    std::chrono::steady_clock::time_point m_lastUpdate;
    float m_pan = 0;
    float m_tilt = 0;
    float m_zoom = 180;
    int m_panSpeed = 0;
    int m_tiltSpeed = 0;
    int m_zoomSpeed = 0;
    DewarperBuffer m_input;
    DewarperBuffer m_output;
    dvrImage m_outputPicture;
    std::chrono::steady_clock::time_point m_lastSave;
};
