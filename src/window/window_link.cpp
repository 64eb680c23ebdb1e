// WindowLink and WindowImage: tags, attributes and setters.
#include "window/window_link.h"

WindowLink::WindowLink(WindowElement* parent, dvr::UString const& id, dvr::UString const& url,
                       dvr::UString const& label, bool newTab)
    : WindowElement(parent, id), m_url(url), m_label(label), m_newTab(newTab)
{
}

WindowLink::~WindowLink() = default;

dvr::UString WindowLink::name() const
{
    return dvr::US("link");
}

WindowElement::Attributes WindowLink::confs() const
{
    return {{dvr::US("url"), m_url},
            {dvr::US("label"), m_label},
            {dvr::US("target"), m_newTab ? dvr::US("_blank") : dvr::UString()}};
}

void WindowLink::setUrl(dvr::UString const& url)
{
    if (url == m_url)
        return;
    m_url = url;
    onModified({});
}

void WindowLink::setLabel(dvr::UString const& label)
{
    if (label == m_label)
        return;
    m_label = label;
    onModified({});
}

WindowImage::WindowImage(WindowElement* parent, dvr::UString const& id, dvr::UString const& source)
    : WindowElement(parent, id), m_source(source)
{
}

WindowImage::~WindowImage() = default;

dvr::UString WindowImage::name() const
{
    return dvr::US("image");
}

WindowElement::Attributes WindowImage::confs() const
{
    Attributes attributes{{dvr::US("src"), m_source}, {dvr::US("title"), m_title}};
    if (m_width != -1 && m_height != -1) {
        attributes[dvr::US("width")] = dvr::UString() << m_width;
        attributes[dvr::US("height")] = dvr::UString() << m_height;
    }
    return attributes;
}

void WindowImage::setTitle(dvr::UString const& title)
{
    if (title == m_title)
        return;
    m_title = title;
    onModified({});
}

void WindowImage::setSize(math::Size_template<int> const& size)
{
    m_width = size.GetWidth();
    m_height = size.GetHeight();
}
