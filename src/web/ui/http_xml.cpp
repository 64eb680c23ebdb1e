// The system menu and live menu documents.
#include "web/ui/http_xml.h"

#include "core/core.h"
#include "devices/camera.h"
#include "link/camera_client.h"
#include "tools/brand.h"
#include "users/user.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>
#include <wx/intl.h>

#include <string>

namespace httpXml {

namespace {

dvr::UString tr(char const* text)
{
    wxString const original = wxString::FromUTF8(text);
    // Without a wxTranslations object the source text itself is shown.
    return dvr::UString::fromWX(wxTranslations::Get() != nullptr ? wxGetTranslation(original) : original);
}

// Used for the greeting around the user's label and for the ordinary links; the label and the
// log-out link have colours of their own.
dvr::UString const s_white = dvr::US("#ffffff");

dvr::UString number(int value)
{
    return dvr::UString::fromASCII(std::to_string(value));
}

// "<a>x<b>", as "%ix%i" writes it.
dvr::UString dimensions(int a, int b)
{
    return dvr::UString::fromASCII(std::to_string(a) + "x" + std::to_string(b));
}

_xmlNode* append(_xmlNode* parent, _xmlNode* child)
{
    // The parent's tree owns the child from here on, so it is freed with the document. Returning
    // child is sound for elements; libxml2 may merge an added text node into its neighbour and
    // free it.
    xmlAddChild(parent, child);
    return child;
}

// The cameras a browser of this recorder may pick: enabled, visible to the calling thread's login and
// not mirrored from another recorder, in the core's order; each selected.
void addCameraItems(_xmlNode* cameras)
{
    if (g_core == nullptr)
        return;
    // Held in a local so that the list stays alive for the whole loop.
    dvrSharedObject<dvrCoreDeviceLookups::CameraList const> const list = g_core->devices().getCameras();
    if (!list)
        return;
    for (dvrSharedObject<dvrCamera> const& camera : *list) {
        // The null test must come first, since the other tests dereference the camera. The cast to
        // dvrCamera_client is what recognises a camera mirrored from another recorder.
        if (!camera || !camera->enabled() || !g_core->hasCamRights(camera.operator->()) ||
            dynamic_cast<dvrCamera_client const*>(camera.operator->()) != nullptr)
            continue;
        // The value is left empty and the camera is identified by "uuid" instead. A camera with an
        // empty label therefore gets title="", as addMenuItem has no value to fall back on.
        _xmlNode* const item = addMenuItem(cameras, {}, camera->getLabel(), {}, dvr::US("camera"));
        XMLElement::addAttribute(item, dvr::US("uuid"), camera->getName());
        selectMenuItem(item);
    }
}

// Items whose title is their value; the one equal to selected is selected.
void addValueItems(_xmlNode* parent, std::vector<int> const& values, int selected)
{
    for (int const value : values) {
        // The empty title makes addMenuItem reuse the value: 100 gives value="100" title="100".
        _xmlNode* const item = addMenuItem(parent, number(value), {}, {}, {});
        // A selected number that is not in the list, such as the -1 passed for the timeouts,
        // leaves these items unselected.
        if (value == selected)
            selectMenuItem(item);
    }
}

} // namespace

void addTopic(_xmlNode* parent, dvr::UString const& text, dvr::UString const& color)
{
    _xmlNode* const topic = XMLElement::addChild(parent, dvr::US("topic"), {}, dvr::UString());
    XMLElement::addAttribute(topic, dvr::US("text"), text);
    XMLElement::addAttribute(topic, dvr::US("color"), color);
}

void addLink(_xmlNode* parent, dvr::UString const& id, dvr::UString const& name, dvr::UString const& color)
{
    _xmlNode* const link = XMLElement::addChild(parent, dvr::US("link"), {}, dvr::UString());
    XMLElement::addAttribute(link, dvr::US("id"), id);
    XMLElement::addAttribute(link, dvr::US("name"), name);
    XMLElement::addAttribute(link, dvr::US("color"), color);
}

void addButton(_xmlNode* parent, dvr::UString const& id, dvr::UString const& name, dvr::UString const& icon,
               bool selected)
{
    _xmlNode* const button = XMLElement::addChild(parent, dvr::US("button"), {}, dvr::UString());
    XMLElement::addAttribute(button, dvr::US("id"), id);
    XMLElement::addAttribute(button, dvr::US("name"), name);
    XMLElement::addAttribute(button, dvr::US("icon"), icon);
    if (selected)
        XMLElement::addAttribute(button, dvr::US("selected"), dvr::US("true"));
}

_xmlNode* createLiveSubMenu(dvr::UString const& id, dvr::UString const& title, dvr::UString const& icon,
                            bool multiselectable)
{
    _xmlNode* const submenu = XMLElement::newNode(dvr::US("submenu"));
    // Attributes are serialised in the order they are added and the tests compare the resulting
    // text, so moving one of these calls changes the document.
    XMLElement::addAttribute(submenu, dvr::US("id"), id);
    XMLElement::addAttribute(submenu, dvr::US("title"), title);
    if (multiselectable)
        XMLElement::addAttribute(submenu, dvr::US("multiselectable"), dvr::US("true"));
    if (!icon.empty())
        XMLElement::addAttribute(submenu, dvr::US("icon"), icon);
    return submenu;
}

_xmlNode* addLiveSubMenu(_xmlNode* parent, dvr::UString const& id, dvr::UString const& title, dvr::UString const& icon,
                         bool multiselectable)
{
    return append(parent, createLiveSubMenu(id, title, icon, multiselectable));
}

_xmlNode* createMenuItem(dvr::UString const& value, dvr::UString const& title, dvr::UString const& icon,
                         dvr::UString const& type)
{
    _xmlNode* const item = XMLElement::newNode(dvr::US("menuitem"));
    if (!value.empty())
        XMLElement::addAttribute(item, dvr::US("value"), value);
    // Written even when empty; the fallback to the value belongs to addMenuItem, not to this
    // function.
    XMLElement::addAttribute(item, dvr::US("title"), title);
    if (!icon.empty())
        XMLElement::addAttribute(item, dvr::US("icon"), icon);
    if (!type.empty())
        XMLElement::addAttribute(item, dvr::US("type"), type);
    return item;
}

_xmlNode* addMenuItem(_xmlNode* parent, dvr::UString const& value, dvr::UString const& title, dvr::UString const& icon,
                      dvr::UString const& type)
{
    // "15" without a title gives title="15"; with both empty the title stays empty.
    return append(parent, createMenuItem(value, title.empty() ? value : title, icon, type));
}

void selectMenuItem(_xmlNode* element)
{
    // Call this at most once for an element, and after its other attributes: a repeated attribute
    // name would make the XML ill-formed.
    XMLElement::addAttribute(element, dvr::US("selected"), dvr::US("true"));
}

_xmlNode* addGridMenuItem(_xmlNode* parent, int rows, int cols)
{
    // Rows come first, so 4 rows of 1 column read "4x1", a tall grid. Sizes are named the other
    // way round, with the horizontal measure first.
    _xmlNode* const item = addMenuItem(parent, {}, dimensions(rows, cols), {}, dvr::US("grid"));
    XMLElement::addIntAttribute(item, dvr::US("rows"), rows);
    XMLElement::addIntAttribute(item, dvr::US("cols"), cols);
    return item;
}

_xmlNode* addSizeMenuItem(_xmlNode* parent, math::Size_template<int> const& size, dvr::UString const& title)
{
    // Only the shown text depends on the title. The width and height below are written from size
    // either way, so a titled 0 x 0 entry still carries width="0" and height="0".
    dvr::UString const shown = title.empty() ? dimensions(size.GetWidth(), size.GetHeight()) : title;
    _xmlNode* const item = addMenuItem(parent, {}, shown, {}, dvr::US("size"));
    XMLElement::addIntAttribute(item, dvr::US("width"), size.GetWidth());
    XMLElement::addIntAttribute(item, dvr::US("height"), size.GetHeight());
    return item;
}

_xmlDoc* getLiveMenu(std::vector<Layout> const& layouts, bool rtspAvailable)
{
    _xmlNode* const root = XMLElement::newNode(dvr::US("menu"));
    XMLElement::addAttribute(root, dvr::US("id"), dvr::US("livemenu"));
    XMLElement::addAttribute(root, dvr::US("title"), getProductName());

    // The submenu is added before the cameras are looked up, so it is present, though empty,
    // without a core or a visible camera. It is multiselectable because every item in it starts
    // selected.
    addCameraItems(addLiveSubMenu(root, dvr::US("cameras"), tr("Cameras"), dvr::US("video"), true));

    _xmlNode* const size = addLiveSubMenu(root, dvr::US("size"), tr("Size"), dvr::US("extlink"), false);
    // The title is needed here, as the size alone would be shown as "0x0".
    selectMenuItem(addSizeMenuItem(size, {0, 0}, tr("Fit to window")));
    addSizeMenuItem(size, {352, 288}, {});
    addSizeMenuItem(size, {704, 576}, {});

    _xmlNode* const grid = addLiveSubMenu(root, dvr::US("layout"), tr("Layout"), dvr::US("newwin"), false);
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        _xmlNode* const item = addGridMenuItem(grid, layouts[i].rows, layouts[i].cols);
        // Chosen by position, not by content: if the first layout occurs again later in the list,
        // the later item stays unselected.
        if (i == 0)
            selectMenuItem(item);
    }

    _xmlNode* const timeout =
        addLiveSubMenu(root, dvr::US("timeout"), tr("Switch timeout"), dvr::US("transferthick-e-w"), false);
    // This is the starting choice, which is why the numbers below are given -1: a second selected
    // item would contradict a single-choice submenu.
    selectMenuItem(addMenuItem(timeout, dvr::US("disabled"), tr("Disabled"), {}, {}));
    addValueItems(timeout, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 60}, -1);

    _xmlNode* const interval =
        addLiveSubMenu(root, dvr::US("interval"), tr("Image update interval (ms)"), dvr::US("clock"), false);
    // The default has to be one of the listed values, here 100 and for the quality 50; otherwise
    // the submenu would start with nothing selected.
    addValueItems(interval, {40, 100, 200, 400, 600, 800, 1000, 1500, 5000, 10000, 30000}, 100);

    _xmlNode* const quality = addLiveSubMenu(root, dvr::US("quality"), tr("Image quality"), dvr::US("image"), false);
    addValueItems(quality, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 50);

    _xmlNode* const mode = addLiveSubMenu(root, dvr::US("mode"), tr("Mode"), dvr::US("image"), false);
    // Added and selected whether or not RTSP is available, so the submenu has a starting choice in
    // both cases.
    selectMenuItem(addMenuItem(mode, dvr::US("jpegmode"), tr("JPEG mode"), {}, {}));
    if (rtspAvailable) {
        addMenuItem(mode, dvr::US("nonacceleratedrtsp"), tr("RTSP (No acceleration)"), {}, {});
        addMenuItem(mode, dvr::US("acceleratedrtsp"), tr("RTSP (Hardware acceleration)"), {}, {});
    }

    // Multiselectable although it holds one item, so that the item can be switched on and off; it
    // starts unselected.
    _xmlNode* const info = addLiveSubMenu(root, dvr::US("info"), tr("Information"), dvr::US("wrench"), true);
    addMenuItem(info, dvr::US("showstatus"), tr("Show information"), {}, {});

    // Hangs directly under the root, beside the submenus, so a reader of the root's children must
    // expect a "menuitem" among them.
    addMenuItem(root, dvr::US("fullscreen"), tr("Fullscreen"), {}, {});
    return XMLElement::toDoc(root);
}

_xmlDoc* createSystemMenu(dvrSharedObject<dvrUser> const& user, bool settingsSelected, bool liveSelected,
                          bool multiplexerSelected, int flags)
{
    _xmlNode* const root = XMLElement::newNode(dvr::US("systemMenu"));
    _xmlNode* const topics = XMLElement::addChild(root, dvr::US("topicParts"), {}, dvr::UString());
    if (user) {
        dvr::UString const label = user->getLabel();
        std::string const greeting = tr("Welcome, %s").getUTF8();
        // The placeholder is replaced by hand because a translation may put it anywhere. With
        // "Welcome, %s" and the label "Ann", slot is 9 and text becomes "Welcome, Ann". A "%s"
        // inside the label is not expanded, since only the greeting is searched.
        std::size_t const slot = greeting.find("%s");
        std::string const text = slot == std::string::npos
                                     ? greeting
                                     : greeting.substr(0, slot) + label.getUTF8() + greeting.substr(slot + 2);
        std::size_t const at = label.empty() ? std::string::npos : text.find(label.getUTF8());
        if (at != std::string::npos) {
            // A translation that starts with the label gets no empty topic in front of it.
            if (at > 0)
                addTopic(topics, dvr::UString::fromUTF8(text.substr(0, at)), s_white);
            addTopic(topics, label, dvr::US("#68ace5"));
            if (text.size() > at + label.size())
                addTopic(topics, dvr::UString::fromUTF8(text.substr(at + label.size())), s_white);
        }
    } else {
        addTopic(topics, tr("Welcome"), s_white);
    }
    _xmlNode* const links = XMLElement::addChild(root, dvr::US("links"), {}, dvr::UString());
    addLink(links, dvr::US("feedback"), tr("Send feedback"), s_white);
    addLink(links, dvr::US("info"), tr("Info"), s_white);
    // The flags are separate bits and combine freely: 36 (4 + 32) adds the log-out link and the
    // system errors button but not the restart button.
    if ((flags & sc_logoutLink) != 0)
        addLink(links, dvr::US("logout"), tr("Log out"), dvr::US("#fd4239"));
    _xmlNode* const buttons = XMLElement::addChild(root, dvr::US("buttons"), {}, dvr::UString());
    addButton(buttons, dvr::US("live"), tr("Live View"), dvr::US("live"), liveSelected);
    addButton(buttons, dvr::US("multiplexer"), tr("Multiplexer"), dvr::US("multiplexer"), multiplexerSelected);
    addButton(buttons, dvr::US("settings"), tr("Settings"), dvr::US("settings"), settingsSelected);
    addButton(buttons, dvr::US("gallery"), tr("Gallery"), dvr::US("gallery"), false);
    addButton(buttons, dvr::US("log"), tr("Log"), dvr::US("log"), false);
    if ((flags & sc_systemErrorsButton) != 0)
        addButton(buttons, dvr::US("systemerrors"), tr("System errors"), dvr::US("error"), false);
    if ((flags & sc_restartButton) != 0)
        addButton(buttons, dvr::US("restart"), tr("Restart"), dvr::US("restart"), false);
    return XMLElement::toDoc(root);
}

} // namespace httpXml
