// KSaveVideoDialog: the dialog in which a playback view's user sets up a clip export (quality, picture
// size, cameras), and KVideoConfigEvent, the request it hands on.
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

// A checked export request: the time range, the quality 0..100, the picture size (each side 1..2000
// pixels), the codec and the playback cameras to export, in export order. Copies share the camera
// list. Raised synchronously on the dialog as KEVT_VIDEO_CONFIG_SUBMITTED, event id 0.
class KVideoConfigEvent : public wxEvent {
public:
    using Cameras = std::vector<dvrSharedObject<dvrCamera_viewer>>;

    KVideoConfigEvent(dvrTime begin, dvrTime end, int quality, math::Size_template<int> resolution,
                      dvrCodec::Type codec, dvrSharedObject<Cameras> cameras);
    KVideoConfigEvent(KVideoConfigEvent const& other);
    KVideoConfigEvent& operator=(KVideoConfigEvent const&) = delete;
    ~KVideoConfigEvent() override;
    wxEvent* Clone() const override;

    dvrTime begin() const { return m_begin; }
    dvrTime end() const { return m_end; }
    int quality() const { return m_quality; }
    math::Size_template<int> resolution() const { return m_resolution; }
    dvrCodec::Type codec() const { return m_codec; }
    // A new handle to the shared list; the caller that keeps it includes the playback camera's header.
    dvrSharedObject<Cameras> cameras() const;

private:
    dvrTime const m_begin;
    dvrTime const m_end;
    int const m_quality;
    math::Size_template<int> const m_resolution;
    dvrCodec::Type const m_codec;
    dvrSharedObject<Cameras> const m_cameras;
};

// "savevideo", "Save Video", 400 x 450: the selects "quality" (the global setting "exportquality"'s
// options, the first chosen) and "resolution" (the export sizes, "1280x720" chosen), the cameras of
// the view as the multi-choice "videocameras" (those named to the constructor chosen), then OK and
// Cancel. The time range is fixed by the opener; the codec is always MPEG-4.
//
// OK checks, in order: begin and end after 0 s, begin not after end (whole seconds), the resolution
// "<width>x<height>" with each side in 1..2000. A valid request raises KVideoConfigEvent on the
// dialog itself, which the opener has bound; an invalid one raises the notice "Error". The dialog
// asks to close after every OK. A choice's id is the camera's object name, for cameras of another
// recorder too, so that every choice names what the export list is built from.
//
// Made and used on the page's thread; the page that opens it owns it.
class KSaveVideoDialog : public Window {
public:
    // The longest side of an exported picture, in pixels.
    static constexpr int s_maxSide = 2000;

    KSaveVideoDialog(dvrSharedObject<dvrView> const& view, std::vector<dvr::UString> const& cameras, dvrTime begin,
                     dvrTime end);
    ~KSaveVideoDialog() override;

    // The viewer cameras of the view whose recorded camera exists and whose name is selected, in the
    // order of the selected names (a name chosen twice comes twice); a fresh list on every call, empty
    // without a view.
    dvrSharedObject<KVideoConfigEvent::Cameras> cameras() const;
    // The chosen camera names, in the order they were chosen.
    std::vector<dvr::UString> const& selectedNames() const { return m_selectedNames; }

private:
    void onSelectedCamerasChanged(wxEvent& event);
    void onSubmitted(wxEvent& event);

    dvrTime const m_begin;
    dvrTime const m_end;
    int m_quality = 0;
    int m_width = 0;
    int m_height = 0;
    dvrCodec::Type const m_codec = dvrCodec::MPEG4;
    dvrSharedObject<dvrView> const m_view;
    std::vector<dvr::UString> m_selectedNames;
};
