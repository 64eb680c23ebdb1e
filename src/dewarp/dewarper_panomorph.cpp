// The panomorph dewarper: the set-up of the lens library, the markers it follows and the rendering.
#include "dewarp/dewarper_panomorph.h"

#include "objects/object_type_registry.h"

#include <algorithm>
#include <cstring>

namespace {

// Must stay equal to the name registered below: createDewarperForTarget passes that name to the
// "add" command, while the registrar files the class under this key. It also has to be defined
// before the registrar, since statics of one source file are initialised in order of definition.
dvr::UString const s_panomorphTypeKey = dvr::US("panomorphdewarper");

dvrObject::Registrar<dvrDewarper_panomorph> const s_panomorphObjectRegistrar(s_panomorphTypeKey);

// Its constructor runs when the static object below is initialised. Both registrations are needed,
// as createDewarperForTarget returns an empty object when either the creator or the name is
// absent.
struct PanomorphRegister {
    PanomorphRegister()
    {
        dvrDewarper::registerDewarperCreatorFunc(DEWARPER_PANOMORPH, [] { return createPanomorphDewarper(); });
        dvrDewarper::registerDewarperName(DEWARPER_PANOMORPH, dvr::US("panomorphdewarper"));
    }
};

PanomorphRegister const s_panomorphRegister;

constexpr float kZoomMinimum = 40.0F;
constexpr float kZoomMaximum = 180.0F;

// Copies the pixel pointer, not the pixels, so a record is usable only as long as the picture
// behind it. The format is left out because the library takes it separately, as a code, in
// SetVideoParams.
void copyRecord(DewarperBuffer const& description, IMV_Buffer& record)
{
    record.lineWidth = description.lineWidth;
    record.lineCount = description.lineCount;
    record.originX = description.originX;
    record.originY = description.originY;
    record.width = description.width;
    record.height = description.height;
    record.pixels = description.pixels;
}

} // namespace

// The library numbers the mounts differently from DewarperMount, so a cast would be wrong:
// DEWARPER_MOUNT_CEILING is 2, which the library reads as floor.
unsigned long panomorphPositionCode(DewarperMount mount)
{
    switch (mount) {
    case DEWARPER_MOUNT_CEILING:
        return IMV_CameraInterface::positionCeiling;
    case DEWARPER_MOUNT_WALL:
        return IMV_CameraInterface::positionWall;
    default:
        return IMV_CameraInterface::positionFloor;
    }
}

unsigned long panomorphColourFormat(dvr::PixelFormat format)
{
    switch (format) {
    case dvr::RGB24:
        return IMV_CameraInterface::formatRGB24;
    case dvr::RGB32:
        return IMV_CameraInterface::formatRGB32;
    case dvr::YUV420P:
        return IMV_CameraInterface::formatYUV420;
    case dvr::NV12:
        return IMV_CameraInterface::formatNV12;
    default:
        return IMV_CameraInterface::formatNone;
    }
}

unsigned long panomorphViewCode(DewarperView view)
{
    switch (view) {
    case DEWARPER_VIEW_QUAD:
        return IMV_CameraInterface::viewQuad;
    case DEWARPER_VIEW_PANORAMIC:
        return IMV_CameraInterface::viewPanoramic;
    default:
        return IMV_CameraInterface::viewSingle;
    }
}

// Reverses panomorphPositionCode for a code read from a marker. An unexpected code such as 5 or -1
// ends as floor.
DewarperMount panomorphMountOf(std::int32_t positionCode)
{
    if (positionCode == static_cast<std::int32_t>(IMV_CameraInterface::positionCeiling))
        return DEWARPER_MOUNT_CEILING;
    if (positionCode == static_cast<std::int32_t>(IMV_CameraInterface::positionWall))
        return DEWARPER_MOUNT_WALL;
    return DEWARPER_MOUNT_FLOOR;
}

dvrDewarper* createPanomorphDewarper()
{
    return new dvrDewarper_panomorph();
}

dvrDewarper_panomorph::dvrDewarper_panomorph() = default;

dvrDewarper_panomorph::~dvrDewarper_panomorph()
{
    clean();
}

dvr::UString dvrDewarper_panomorph::getType() const
{
    return s_panomorphTypeKey;
}

// Drops the instance alone; the two picture records keep their old values until the next
// initialize rewrites them. A null m_camera is the sole sign of the clean state, and the other
// methods test for it.
void dvrDewarper_panomorph::clean()
{
    m_camera.reset();
}

void dvrDewarper_panomorph::initialize(dvrImage const& picture)
{
    // The picture reaches this class only through the base call, so that call comes before the
    // descriptions are read.
    dvrDewarper::initialize(picture);
    // Copied on each call, also when the instance is kept. Update takes no picture and the library
    // was given the addresses of these records at set-up, so new pixel pointers reach it through
    // them.
    copyRecord(inputBuffer(), m_input);
    copyRecord(outputBuffer(), m_output);
    if (m_camera)
        return;
    m_camera = std::make_unique<IMV_CameraInterface>();
    int const lens = m_camera->SetLens(getLens().getLegacy().c_str());
    // A refused instance must not stay in m_camera: the test above takes any instance as fully set
    // up, and later frames would skip the set-up.
    if (lens == IMV_CameraInterface::lensUnknown || lens == IMV_CameraInterface::lensMissing) {
        clean();
        return;
    }
    // Without pixels the format becomes PIXFMT_NONE, which panomorphColourFormat turns into
    // formatNone.
    dvr::PixelFormat const format = inputBuffer().pixels != nullptr ? inputBuffer().format : dvr::PIXFMT_NONE;
    if (m_camera->SetVideoParams(&m_input, &m_output, panomorphColourFormat(format), 0,
                                 panomorphPositionCode(getDewarperMount())) != 0) {
        clean();
        return;
    }
    m_camera->SetZoomLimits(kZoomMinimum, kZoomMaximum);
    // Lens, mount and view are handed over only during this set-up, so a change to one of them
    // takes effect once the instance has been dropped and made again.
    m_camera->SetViewType(panomorphViewCode(getDewarperView()));
}

void dvrDewarper_panomorph::applyPanTiltZoom(float& pan, float& tilt, float& zoom)
{
    if (!m_camera)
        return;
    float acceptedPan = pan;
    float acceptedTilt = tilt;
    float acceptedZoom = zoom;
    m_camera->SetPosition(&acceptedPan, &acceptedTilt, &acceptedZoom, 0, 1);
    pan = acceptedPan;
    tilt = acceptedTilt;
    zoom = acceptedZoom;
}

DewarperType dvrDewarper_panomorph::getDewarperType()
{
    return DEWARPER_PANOMORPH;
}

// Reads the markers before rendering, so that a picture is not rendered with a lens or mount it
// contradicts. A return value of 0 from GetMarkersInfo means that the marker was read.
void dvrDewarper_panomorph::doDewarp()
{
    if (!m_camera)
        return;
    // The library writes at most 5 characters and the NUL; the buffer is larger so that a longer
    // value still ends inside it.
    char code[16] = {};
    int size = 0;
    if (m_camera->GetMarkersInfo("RPL", code, &size) == 0) {
        code[sizeof code - 1] = 0;
        dvr::UString const lens = dvr::UString::fromLegacy(code);
        // A code the library does not know would leave the dewarper unable to set itself up.
        std::vector<dvr::UString> const lenses = getLenses();
        if (lens != getLens() && std::find(lenses.begin(), lenses.end(), lens) != lenses.end())
            setLens(lens);
    }
    std::int32_t position = 0;
    // The instance is tested again because adopting a lens above may have dropped it. Comparing
    // library codes keeps the setter from being called on frames whose mount already matches.
    if (m_camera && m_camera->GetMarkersInfo("NavigationType", &position, &size) == 0 &&
        static_cast<unsigned long>(position) != panomorphPositionCode(getDewarperMount()))
        setDewarperMount(panomorphMountOf(position));
    if (m_camera && m_camera->Update() != 0)
        clean();
}

// Uses just the library's static table, so it works while the dewarper is clean. A missing table
// gives an empty list.
std::vector<dvr::UString> dvrDewarper_panomorph::getLenses() const
{
    std::vector<dvr::UString> lenses;
    int const count = IMV_CameraInterface::StaticGetLensDescriptionCount();
    IMV_LensDescription const* const table = IMV_CameraInterface::StaticGetLensDescription();
    for (int i = 0; table != nullptr && i < count; ++i)
        lenses.push_back(dvr::UString::fromLegacy(table[i].name));
    return lenses;
}

std::vector<DewarperView> dvrDewarper_panomorph::getViews() const
{
    return {DEWARPER_VIEW_SINGLE, DEWARPER_VIEW_PANORAMIC};
}

std::vector<DewarperMount> dvrDewarper_panomorph::getMounts() const
{
    return {DEWARPER_MOUNT_CEILING, DEWARPER_MOUNT_WALL, DEWARPER_MOUNT_FLOOR};
}

std::vector<DewarperExtras> dvrDewarper_panomorph::getExtras() const
{
    return {};
}
