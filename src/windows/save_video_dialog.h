// KSaveVideoDialog: the dialog in which the live page's user confirms a clip export, and
// KVideoConfigEvent, what it raises when confirmed.
#pragma once

#include "codecs/codec.h"
#include "runtime/shared_object.h"
#include "tools/geometry.h"
#include "tools/time.h"
#include "window/window.h"

#include <wx/event.h>

#include <vector>

class dvrCamera_viewer;
class dvrView;

// The confirmed export: the time range, the playback cameras to export (those of the dialog's view
// that show the chosen cameras, in the view's order), the JPEG-like quality 1 to 100, the frame size
// (0 x 0: the exporter's default for the cameras) and the codec. Raised synchronously on the dialog.
class KVideoConfigEvent : public wxEvent {
public:
    using Cameras = std::vector<dvrSharedObject<dvrCamera_viewer>>;

    KVideoConfigEvent(wxObject* dialog, dvrTime begin, dvrTime end, dvrSharedObject<Cameras> const& cameras,
                      int quality, math::Size_template<int> resolution, dvrCodec::Type codec);
    KVideoConfigEvent(KVideoConfigEvent const& other);
    KVideoConfigEvent& operator=(KVideoConfigEvent const&) = delete;
    ~KVideoConfigEvent() override;
    wxEvent* Clone() const override { return new KVideoConfigEvent(*this); }

    dvrTime begin() const { return m_begin; }
    dvrTime end() const { return m_end; }
    // A reference: the caller that copies the handle includes the playback camera's header.
    dvrSharedObject<Cameras> const& cameras() const { return m_cameras; }
    int quality() const { return m_quality; }
    math::Size_template<int> resolution() const { return m_resolution; }
    dvrCodec::Type codec() const { return m_codec; }

private:
    dvrTime const m_begin;
    dvrTime const m_end;
    dvrSharedObject<Cameras> const m_cameras;
    int const m_quality;
    math::Size_template<int> const m_resolution;
    dvrCodec::Type const m_codec;
};

// "savevideo": the range and the cameras as text, the quality (1 to 100, 80 at first) and the buttons
// "export" (submits) and "cancel" (closes). Exporting raises KEVT_VIDEO_CONFIG_SUBMITTED with a
// KVideoConfigEvent (MPEG-4 video at the exporter's default size) and closes the dialog. The cameras
// are named by their object names; those the view does not show are left out. Made and used on the
// page's thread; the page that opens it owns it.
class KSaveVideoDialog : public Window {
public:
    static constexpr int s_defaultQuality = 80;

    KSaveVideoDialog(dvrSharedObject<dvrView> const& view, std::vector<dvr::UString> const& cameras, dvrTime begin,
                     dvrTime end);
    ~KSaveVideoDialog() override;

private:
    void onSubmitted(wxEvent& event);
    void onCancelClicked(wxEvent& event);

    dvrSharedObject<dvrView> const m_view;
    std::vector<dvr::UString> const m_cameras;
    dvrTime const m_begin;
    dvrTime const m_end;
};
