// The fisheye dewarper: its lenses, position limits and the feeding of its rendering state.
#include "dewarp/dewarper_fisheye.h"

#include "dewarp/fisheye_camera_interface.h"
#include "objects/object_type_registry.h"

namespace {

// Supplies the fisheye kind of dewarper and registers it at program start, both as an object type
// and as a dewarper kind. Its rendering state sits in m_interface, which initialize creates on
// demand and clean throws away. Within a frame, initialize comes first, then applyPanTiltZoom
// limits the position, and doDewarp picks up changed settings and renders. Lookup tables survive
// from frame to frame and are discarded only when something they depend on changes.
dvr::UString const s_typeKey = dvr::US("fisheyedewarper");

// Must stay below s_typeKey, which it uses while being constructed; static objects of one source
// file are initialized from top to bottom.
dvrObject::Registrar<dvrDewarper_fisheye> const s_objectRegistrar(s_typeKey);

// Both registrations are needed, since createDewarperForTarget returns nothing for a type without
// a creator or key. The key has the same text as s_typeKey, under which the object type is
// registered.
struct FisheyeRegister {
    FisheyeRegister()
    {
        dvrDewarper::registerDewarperCreatorFunc(DEWARPER_FISHEYE, [] { return createFisheyeDewarper(); });
        dvrDewarper::registerDewarperName(DEWARPER_FISHEYE, dvr::US("fisheyedewarper"));
    }
};

FisheyeRegister const s_fisheyeRegister;

// The names must match those in getLenses. An empty or unknown name falls through to the
// equidistant projection.
DVR_FisheyeCameraInterface::Projection projectionOf(dvr::UString const& lens)
{
    if (lens == dvr::US("Equisolid"))
        return &equisolidProjection;
    if (lens == dvr::US("Orthographic"))
        return &orthographicProjection;
    if (lens == dvr::US("Stereographic"))
        return &stereographicProjection;
    return &equidistantProjection;
}

void limit(float& value, float low, float high)
{
    if (value < low)
        value = low;
    if (value > high)
        value = high;
}

// Floor and ceiling pans jump to the opposite end of the range rather than wrapping by 360.
void wrapPan(float& pan)
{
    // Exactly 180 and -180 stay as they are; 180.5 becomes -180, and the overshoot is dropped.
    if (pan > 180)
        pan = -180;
    else if (pan < -180)
        pan = 180;
}

} // namespace

dvrDewarper* createFisheyeDewarper()
{
    return new dvrDewarper_fisheye();
}

dvrDewarper_fisheye::dvrDewarper_fisheye() = default;

dvrDewarper_fisheye::~dvrDewarper_fisheye()
{
    clean();
}

dvr::UString dvrDewarper_fisheye::getType() const
{
    return s_typeKey;
}

// Drops the whole state, not just the tables, so the next initialize reads view, mount and lens
// again.
void dvrDewarper_fisheye::clean()
{
    m_interface.reset();
}

void dvrDewarper_fisheye::initialize(dvrImage const& picture)
{
    dvrDewarper::initialize(picture);
    // The state holds pointers to the base's two buffer descriptions, so an existing one sees the
    // refreshed input without being rebuilt.
    if (m_interface)
        return;
    m_interface = std::make_unique<DVR_FisheyeCameraInterface>();
    m_interface->input = &inputBuffer();
    m_interface->output = &outputBuffer();
    m_interface->view = getDewarperView();
    // The configured mount from the start: the position handed over before the first rendering is
    // limited by the rules of this mount, so a saved floor or wall tilt survives.
    m_interface->mount = getDewarperMount();
    m_interface->projection = projectionOf(getLens());
    m_interface->discardTables(true);
}

void dvrDewarper_fisheye::applyPanTiltZoom(float& pan, float& tilt, float& zoom)
{
    if (!m_interface)
        return;
    DVR_FisheyeCameraInterface& camera = *m_interface;
    // Compares with the limited values of the previous call. As those are handed back below, a
    // resting view matches here and keeps its tables; if a zoom of 200 were not returned as 180,
    // it would differ on every frame and force a rebuild each time.
    if (pan == camera.pan && tilt == camera.tilt && zoom == camera.zoom)
        return;
    camera.pan = pan;
    camera.tilt = tilt;
    camera.zoom = zoom;
    bool const framed = camera.view == DEWARPER_VIEW_SINGLE || camera.view == DEWARPER_VIEW_QUAD;
    if (framed)
        limit(camera.zoom, 25, 180);
    // Pan is limited in every view, tilt only in the single and quad views. A tilt of 30 becomes 0
    // on a floor mount but stays 30 on a wall or ceiling. A wall pan stops at 45 degrees either
    // way instead of jumping to the other end.
    switch (camera.mount) {
    case DEWARPER_MOUNT_FLOOR:
        wrapPan(camera.pan);
        if (framed)
            limit(camera.tilt, -90, 0);
        break;
    case DEWARPER_MOUNT_WALL:
        limit(camera.pan, -45, 45);
        if (framed)
            limit(camera.tilt, -90, 90);
        break;
    case DEWARPER_MOUNT_CEILING:
        wrapPan(camera.pan);
        if (framed)
            limit(camera.tilt, 0, 90);
        break;
    default:
        break;
    }
    camera.discardTables(false);
    pan = camera.pan;
    tilt = camera.tilt;
    zoom = camera.zoom;
}

DewarperType dvrDewarper_fisheye::getDewarperType()
{
    return DEWARPER_FISHEYE;
}

void dvrDewarper_fisheye::doDewarp()
{
    if (!m_interface)
        return;
    DVR_FisheyeCameraInterface& camera = *m_interface;
    camera.view = getDewarperView();
    camera.input = &inputBuffer();
    camera.mount = getDewarperMount();
    camera.output = &outputBuffer();
    // The setters for focal length, radius and centre do not clean, so changes to them are noticed
    // here, by comparing with the values last used. Unchanged values leave the tables alone.
    int const focal = getFocal();
    if (focal != camera.focal) {
        camera.focal = focal;
        camera.discardTables(true);
    }
    int const radius = getRadius();
    if (radius != camera.radius) {
        camera.radius = radius;
        camera.discardTables(true);
    }
    math::Vector_template<int> const center = getCenter();
    if (center.x != camera.center.x || center.y != camera.center.y) {
        camera.center = center;
        camera.discardTables(true);
    }
    // For any other view nothing is drawn, and the output picture keeps its present contents.
    if (camera.view == DEWARPER_VIEW_SINGLE)
        camera.dewarpToSingle(camera.input, camera.output, camera.mount);
}

std::vector<dvr::UString> dvrDewarper_fisheye::getLenses() const
{
    // The first entry is the default, because init selects it.
    return {dvr::US("Equidistant"), dvr::US("Equisolid"), dvr::US("Orthographic"), dvr::US("Stereographic")};
}

std::vector<DewarperView> dvrDewarper_fisheye::getViews() const
{
    return {DEWARPER_VIEW_SINGLE};
}

std::vector<DewarperMount> dvrDewarper_fisheye::getMounts() const
{
    return {DEWARPER_MOUNT_CEILING, DEWARPER_MOUNT_FLOOR, DEWARPER_MOUNT_WALL};
}

std::vector<DewarperExtras> dvrDewarper_fisheye::getExtras() const
{
    return {1, 2, 0};
}
