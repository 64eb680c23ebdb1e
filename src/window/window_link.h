// WindowLink: a link of a window, and WindowImage, a picture.
#pragma once

#include "tools/geometry.h"
#include "window/window_element.h"

// A link: "link" with "label", "target" ("_blank" for a new tab, else empty but written) and "url".
// setUrl and setLabel raise a modification only when the text differs. Nothing is translated here.
class WindowLink : public WindowElement {
public:
    WindowLink(WindowElement* parent, dvr::UString const& id, dvr::UString const& url, dvr::UString const& label,
               bool newTab);
    ~WindowLink() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString url() const { return m_url; }
    dvr::UString label() const { return m_label; }
    bool opensInNewTab() const { return m_newTab; }
    void setUrl(dvr::UString const& url);
    void setLabel(dvr::UString const& label);

private:
    dvr::UString m_url;
    dvr::UString m_label;
    bool const m_newTab;
};

// A picture: "image" with "src", "title" (also when empty) and, only when neither is -1, "width" and
// "height" in decimal. setTitle raises only on a change; setSize never raises, so a size set after
// the image was shown reaches the browser only when the element is written again.
class WindowImage : public WindowElement {
public:
    WindowImage(WindowElement* parent, dvr::UString const& id, dvr::UString const& source);
    ~WindowImage() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString source() const { return m_source; }
    dvr::UString title() const { return m_title; }
    // Pixels; -1 when not set.
    math::Size_template<int> size() const { return {m_width, m_height}; }
    void setTitle(dvr::UString const& title);
    void setSize(math::Size_template<int> const& size);

private:
    dvr::UString const m_source;
    dvr::UString m_title;
    int m_width = -1;
    int m_height = -1;
};
