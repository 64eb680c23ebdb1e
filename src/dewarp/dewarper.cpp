// The dewarper base: settings, position and speeds, the output picture and the per-frame path.
#include "dewarp/dewarper.h"

#include "objects/setting_set.h"
#include "tools/steady_clock.h"

#include <cstring>

namespace {

// Turns each incoming picture into the virtual camera's view, leaving the pixel work to the
// derived kind. On every frame dewarp compares the picture with the description kept from the
// previous one, refreshes that description, checks that input and output fit each other, moves and
// saves the position, and then lets the kind fill the output picture. Configuration lives in the
// object's settings, while the live position, the speeds and the two buffer descriptions are plain
// members. A caller needs setOutput before dewarp can render, and init once after configuring, so
// that a lens is chosen and the starting position is stored.
dvr::UString const s_viewmode = dvr::US("viewmode");
dvr::UString const s_mounttype = dvr::US("mounttype");
dvr::UString const s_lens = dvr::US("lens");
dvr::UString const s_target = dvr::US("target");
dvr::UString const s_radius = dvr::US("radius");
dvr::UString const s_focal = dvr::US("focal");
dvr::UString const s_centerx = dvr::US("centerx");
dvr::UString const s_centery = dvr::US("centery");
dvr::UString const s_hintDevice = dvr::US("camerahintdevice");
dvr::UString const s_hintChannel = dvr::US("camerahintchannel");
dvr::UString const s_enabled = dvr::US("enabled");
dvr::UString const s_posx = dvr::US("posx");
dvr::UString const s_posy = dvr::US("posy");
dvr::UString const s_posz = dvr::US("posz");

// While the position moves by its speeds, it is saved at most this often: every save is a "set" line
// and a request to rewrite the settings file.
constexpr std::chrono::seconds s_saveInterval{1};

// Steady, so that changes of the system time or the process's processor load do not make the view
// jump; the replaceable clock, which tests move on.
std::chrono::steady_clock::time_point steadyNow()
{
    return dvrSteadyClock::now();
}

// Zero passes. A negative value keeps its sign under %, so the line width -1 that describe stores
// for a missing picture gives -1 and fails, which is how canWork turns such buffers down.
bool multipleOf8(std::int32_t value)
{
    return value % 8 == 0;
}

bool sizesFit(DewarperBuffer const& buffer)
{
    return multipleOf8(buffer.width) && multipleOf8(buffer.height) && multipleOf8(buffer.lineWidth) &&
           multipleOf8(buffer.lineCount) && multipleOf8(buffer.originX) && multipleOf8(buffer.originY);
}

} // namespace

// m_lastSave copies m_lastUpdate, which works because m_lastUpdate is declared first in the class;
// members are initialized in declaration order, not in the order written here.
dvrDewarper::dvrDewarper() : dvrObject(nullptr), m_lastUpdate(steadyNow()), m_lastSave(m_lastUpdate)
{
    dvrSettingSet* const settings = getSettingSet();
    settings->setType(dvr::US("dewarper"));
    settings->addHidden(s_viewmode, DVR_VALUE_STRING);
    settings->addHidden(s_mounttype, DVR_VALUE_STRING);
    settings->addHidden(s_lens, DVR_VALUE_STRING);
    settings->addHidden(s_target, DVR_VALUE_STRING);
    settings->addHidden(s_radius, DVR_VALUE_INT);
    settings->addHidden(s_focal, DVR_VALUE_INT);
    settings->addHidden(s_centerx, DVR_VALUE_INT);
    settings->addHidden(s_centery, DVR_VALUE_INT);
    settings->addHidden(s_hintDevice, DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    settings->addHidden(s_hintChannel, DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    settings->addHidden(s_enabled, DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    settings->addHidden(s_posx, DVR_VALUE_INT);
    settings->addHidden(s_posy, DVR_VALUE_INT);
    settings->addHidden(s_posz, DVR_VALUE_INT);
    // The defaults are set silently: a new object is no change of the configuration.
    settings->setSn(s_viewmode, dvr::US("single"));
    // View and mount are written directly rather than through setDewarperView and
    // setDewarperMount, because those call clean(), which is pure virtual and has no
    // implementation to reach while the base is being constructed. The setters used below do not
    // clean.
    settings->setSn(s_mounttype, dvr::US("ceiling"));
    m_output.format = dvr::PIXFMT_NONE;
    m_input.format = dvr::PIXFMT_NONE;
    setRadius(100);
    setFocal(100);
    setCenter({50, 50});
    setEnabled(true);
}

// The kind's part of the object is already destroyed here, so clean() can't be called from this
// destructor; a kind has to clean up in its own.
dvrDewarper::~dvrDewarper()
{
    enabledSignal.disconnectAll(dvr::WaitMode::Wait);
}

dvr::UString dvrDewarper::getType() const
{
    return dvr::US("dewarper");
}

void dvrDewarper::setTarget(dvr::UString const& target)
{
    getSettingSet()->setS(s_target, target);
}

dvr::UString dvrDewarper::getTarget() const
{
    return getSettingSet()->getS(s_target);
}

// The clean is what makes a new lens take effect: the fisheye kind reads the lens name only when
// it builds its state afresh in initialize.
void dvrDewarper::setLens(dvr::UString const& lens)
{
    getSettingSet()->setS(s_lens, lens);
    clean();
}

dvr::UString dvrDewarper::getLens() const
{
    return getSettingSet()->getS(s_lens);
}

void dvrDewarper::setCameraHint(dvrCameraID const& camera)
{
    getSettingSet()->setI(s_hintDevice, camera.device);
    getSettingSet()->setI(s_hintChannel, camera.channel);
}

dvrCameraID dvrDewarper::getCameraHint() const
{
    return {getSettingSet()->getI(s_hintDevice), getSettingSet()->getI(s_hintChannel)};
}

void dvrDewarper::setEnabled(bool enabled)
{
    getSettingSet()->setB(s_enabled, enabled ? 1 : 0);
    enabledSignal.signal(enabled);
}

bool dvrDewarper::isEnabled() const
{
    return getSettingSet()->getI(s_enabled) != 0;
}

void dvrDewarper::setRadius(int radius)
{
    getSettingSet()->setI(s_radius, radius);
}

int dvrDewarper::getRadius() const
{
    return getSettingSet()->getI(s_radius);
}

void dvrDewarper::setFocal(int focal)
{
    getSettingSet()->setI(s_focal, focal);
}

int dvrDewarper::getFocal() const
{
    return getSettingSet()->getI(s_focal);
}

void dvrDewarper::setCenter(math::Vector_template<int> const& center)
{
    getSettingSet()->setI(s_centerx, center.x);
    getSettingSet()->setI(s_centery, center.y);
}

math::Vector_template<int> dvrDewarper::getCenter() const
{
    return {getSettingSet()->getI(s_centerx), getSettingSet()->getI(s_centery)};
}

void dvrDewarper::setDewarperView(DewarperView view)
{
    getSettingSet()->setS(s_viewmode, DewarperViewToString(view));
    clean();
}

DewarperView dvrDewarper::getDewarperView() const
{
    return DewarperViewFromString(getSettingSet()->getS(s_viewmode));
}

void dvrDewarper::setDewarperMount(DewarperMount mount)
{
    getSettingSet()->setS(s_mounttype, DewarperMountToString(mount));
    clean();
}

DewarperMount dvrDewarper::getDewarperMount() const
{
    return DewarperMountFromString(getSettingSet()->getS(s_mounttype));
}

// Reads the settings, whereas setPanTiltZoom writes the members. A value just set there is
// therefore not returned here until savePosition has run, and a moving position is seen only as of
// its last save, in whole degrees.
void dvrDewarper::getPanTiltZoom(int& pan, int& tilt, int& zoom) const
{
    pan = getSettingSet()->getI(s_posx);
    tilt = getSettingSet()->getI(s_posy);
    zoom = getSettingSet()->getI(s_posz);
}

void dvrDewarper::setPanTiltZoom(int pan, int tilt, int zoom)
{
    m_pan = static_cast<float>(pan);
    m_tilt = static_cast<float>(tilt);
    m_zoom = static_cast<float>(zoom);
}

void dvrDewarper::setPanTiltZoomSpeeds(int pan, int tilt, int zoom)
{
    m_panSpeed = pan;
    m_tiltSpeed = tilt;
    m_zoomSpeed = zoom;
}

// Copies the settings into the live position, dropping any fraction and any movement since the
// last save.
void dvrDewarper::loadPosition()
{
    int pan = 0;
    int tilt = 0;
    int zoom = 0;
    getPanTiltZoom(pan, tilt, zoom);
    setPanTiltZoom(pan, tilt, zoom);
}

void dvrDewarper::savePosition()
{
    dvrSettingSet* const settings = getSettingSet();
    std::pair<dvr::UString const*, float> const axes[] = {{&s_posx, m_pan}, {&s_posy, m_tilt}, {&s_posz, m_zoom}};
    for (auto const& [name, value] : axes) {
        // The cast drops the fraction, so 12.7 is stored as 12 and -12.7 as -12. The member keeps
        // the fraction, so slow movement still adds up between saves.
        int const truncated = static_cast<int>(value);
        if (settings->getI(*name) != truncated)
            settings->setI(*name, truncated);
    }
    // Restarts the interval even when no axis was written. A view that stood still until now
    // therefore has its first save about a second after it starts to move.
    m_lastSave = steadyNow();
}

void dvrDewarper::savePositionDebounced()
{
    bool const moving = m_panSpeed != 0 || m_tiltSpeed != 0 || m_zoomSpeed != 0;
    // A resting position goes straight to savePosition, which writes nothing if the whole degrees
    // are unchanged. This also stores the final position on the first frame after the speeds
    // return to 0, without waiting for the interval.
    if (!moving || steadyNow() - m_lastSave >= s_saveInterval)
        savePosition();
}

void dvrDewarper::setPosition()
{
    auto const now = steadyNow();
    double const elapsed = std::chrono::duration<double>(now - m_lastUpdate).count();
    if (m_panSpeed != 0 || m_tiltSpeed != 0 || m_zoomSpeed != 0) {
        // Speeds are degrees per second: with a pan speed of 30 and 0.04 s since the last frame,
        // the pan moves by 1.2 degrees, whatever the frame rate.
        m_pan = static_cast<float>(m_pan + m_panSpeed * elapsed);
        m_tilt = static_cast<float>(m_tilt + m_tiltSpeed * elapsed);
        m_zoom = static_cast<float>(m_zoom + m_zoomSpeed * elapsed);
    }
    // The members are passed by reference, so limits set by the kind change the live position
    // itself, and a later save stores the limited values.
    applyPanTiltZoom(m_pan, m_tilt, m_zoom);
    // Updated on resting frames too; otherwise the first frame after a speed is set would move the
    // view by the whole time it had stood still.
    m_lastUpdate = now;
}

void dvrDewarper::init()
{
    std::vector<dvr::UString> const lenses = getLenses();
    if (!lenses.empty())
        setLens(lenses.front());
    // Stores the in-memory start, with its zoom of 180. Without this, the loadPosition that dewarp
    // runs on a changed input would replace it with whatever the position settings held.
    savePosition();
}

void dvrDewarper::describe(dvrImage const& picture, DewarperBuffer& buffer)
{
    std::uint8_t const* const plane = picture.isOk() ? picture.getPlane(0) : nullptr;
    if (plane == nullptr) {
        buffer = DewarperBuffer{};
        // Marks the absence of a picture: inputChanged looks for this value, and sizesFit rejects
        // it.
        buffer.lineWidth = -1;
        return;
    }
    dvr::PixelFormat const format = picture.getPixelFormat();
    int const lineSize = picture.getLinesize(0);
    // Line sizes are in bytes and the description counts pixels: an RGB24 line of 5760 bytes is
    // 1920 pixels wide. For other formats plane 0 is taken as one byte per pixel.
    buffer.lineWidth = format == dvr::RGB24 ? lineSize / 3 : lineSize;
    buffer.lineCount = static_cast<std::int32_t>(picture.getHeight());
    buffer.originX = 0;
    buffer.originY = 0;
    buffer.width = static_cast<std::int32_t>(picture.getWidth());
    buffer.height = static_cast<std::int32_t>(picture.getHeight());
    // The dewarper writes only into its own output picture, which it hands out after rendering.
    buffer.pixels = const_cast<std::uint8_t*>(plane);
    buffer.format = format;
}

void dvrDewarper::initialize(dvrImage const& picture)
{
    describe(picture, m_input);
}

bool dvrDewarper::inputChanged(dvrImage const& work) const
{
    dvr::PixelFormat const outputFormat = m_outputPicture.isOk() ? m_outputPicture.getPixelFormat() : dvr::PIXFMT_NONE;
    // Without a picture, the input counts as unchanged only if the previous one was missing as
    // well and there is no output picture.
    if (!work.isOk() || work.getPlane(0) == nullptr)
        return !(m_input.width == 0 && m_input.height == 0 && outputFormat == dvr::PIXFMT_NONE &&
                 m_input.lineWidth == -1);
    int const lineSize = work.getLinesize(0);
    // Must follow the same formula as describe, which filled m_input.lineWidth; a difference would
    // make every frame look changed, discarding the kind's state and reloading the position each
    // time.
    int const lineWidth = work.getPixelFormat() == dvr::RGB24 ? lineSize / 3 : lineSize;
    return static_cast<std::int32_t>(work.getWidth()) != m_input.width ||
           static_cast<std::int32_t>(work.getHeight()) != m_input.height || work.getPixelFormat() != outputFormat ||
           lineWidth != m_input.lineWidth;
}

bool dvrDewarper::canWork() const
{
    return sizesFit(m_output) && sizesFit(m_input) && m_input.format == m_output.format;
}

dvrImage dvrDewarper::dewarp(dvrImage const& input)
{
    // A valid picture whose planes are not continuous is copied first. The input description
    // points into this picture's pixels, so the local handle must live until doDewarp has
    // finished, and the description must be refreshed for every frame.
    dvrImage const work = !input.isOk() || input.continuousPlanes() ? input : input.copy();
    // Has to run before initialize, which overwrites the old description it compares against.
    if (inputChanged(work)) {
        clean();
        loadPosition();
    }
    initialize(work);
    if (!canWork()) {
        // Drops the state initialize may just have made for buffers that can't be rendered, then
        // passes the caller's own picture through.
        clean();
        return input;
    }
    // Comes after initialize, since the fisheye kind ignores a position while it has no state, and
    // before the save, so that the limited position is the one stored.
    setPosition();
    savePositionDebounced();
    doDewarp();
    return m_outputPicture;
}

void dvrDewarper::setOutput(math::Size_template<int> const& size, dvr::PixelFormat format)
{
    dvr::PixelFormat const current = m_outputPicture.isOk() ? m_outputPicture.getPixelFormat() : dvr::PIXFMT_NONE;
    if (size.GetWidth() != m_output.width || size.GetHeight() != m_output.height || format != current) {
        // Negative sides become 0 here; converted directly to unsigned they would turn into huge
        // sizes.
        m_outputPicture = dvrImage(static_cast<unsigned>(std::max(size.GetWidth(), 0)),
                                   static_cast<unsigned>(std::max(size.GetHeight(), 0)), format, std::nullopt, 4);
        describe(m_outputPicture, m_output);
        // Sets the requested format even when no picture could be made and describe has reset the
        // description.
        m_output.format = format;
        clean();
    }
    if (!m_outputPicture.isOk())
        return;
    // Clears whole lines, padding included, up to the first absent plane. Output pixels that see
    // nothing are never written by the rendering, so this fill is what shows there; 0x7F is close
    // to the neutral chroma value, which keeps YUV420P areas black instead of tinted.
    for (unsigned plane = 0; plane < 4 && m_outputPicture.getPlane(plane) != nullptr; ++plane) {
        auto* const bytes = const_cast<std::uint8_t*>(m_outputPicture.getPlane(plane));
        std::uint8_t const value = (format == dvr::YUV420P && plane > 0) ? 0x7F : 0;
        std::memset(bytes, value,
                    static_cast<std::size_t>(m_outputPicture.getLinesize(plane)) *
                        static_cast<std::size_t>(m_outputPicture.getPlaneHeight(plane)));
    }
}

// Fits the height first and falls back to the width. For aspect 16/9 in 1000 x 1000, the width
// 1777 is too large, giving 1000 x 562; as 562 is no multiple of 8, both sides move up, to 1008 x
// 568. A side that was already a multiple grows by 8 too, so the result can be larger than the
// bounds.
math::Size_template<int> dvrDewarper::getOutputSize(float aspect, math::Size_template<int> const& bounds)
{
    int height = bounds.GetHeight();
    int width = static_cast<int>(static_cast<float>(height) * aspect);
    if (width > bounds.GetWidth()) {
        width = bounds.GetWidth();
        height = static_cast<int>(static_cast<float>(width) / aspect);
    }
    if (width % 8 != 0 || height % 8 != 0) {
        width = width - width % 8 + 8;
        height = height - height % 8 + 8;
    }
    return {width, height};
}
