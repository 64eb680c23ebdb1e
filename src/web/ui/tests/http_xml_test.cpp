// The live menu document against a real core with cameras of which a login may see some (one of
// them disabled, one of another recorder): the whole document for the live page's layouts beside its
// golden file, the cases where the submenus change (no layouts, no RTSP server, no visible camera),
// which items start selected, and the element helpers' optional attributes.
#include "web/ui/http_xml.h"

#include "camera_core_fixture.h"

#include "link/camera_client.h"
#include "objects/setting_set.h"
#include "web/ui/web_view_documents.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string goldenFile(char const* name)
{
    std::ifstream file(std::string(VORELT_TEST_DATA_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    while (!content.empty() && content.back() == '\n')
        content.pop_back();
    return content;
}

// One line per element, so that the golden file is readable and its differences show by line.
std::string byLines(std::string const& xml)
{
    std::string lines;
    for (std::size_t at = 0; at < xml.size(); ++at) {
        if (xml[at] == '<' && at > 0 && xml[at - 1] == '>')
            lines += '\n';
        lines += xml[at];
    }
    return lines;
}

std::string attribute(xmlNode* node, char const* name)
{
    return XMLElement::attributeValue(node, dvr::UString::fromASCII(name)).getUTF8();
}

std::vector<xmlNode*> elements(xmlNode* parent)
{
    std::vector<xmlNode*> children;
    for (xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            children.push_back(child);
    return children;
}

// What the page reads of one submenu: its items' titles and which of them are selected.
struct Submenu {
    std::vector<std::string> titles;
    std::vector<std::string> selected;
};

// The live menu's submenus by id, the full-screen item's value under "" (empty when missing).
std::map<std::string, Submenu> submenus(std::vector<httpXml::Layout> const& layouts, bool rtsp)
{
    xmlDoc* const doc = httpXml::getLiveMenu(layouts, rtsp);
    std::map<std::string, Submenu> found;
    for (xmlNode* const child : elements(xmlDocGetRootElement(doc))) {
        if (XMLElement::name(child) == dvr::US("menuitem")) {
            found[""].titles.push_back(attribute(child, "value"));
            continue;
        }
        Submenu& submenu = found[attribute(child, "id")];
        for (xmlNode* const item : elements(child)) {
            submenu.titles.push_back(attribute(item, "title"));
            if (attribute(item, "selected") == "true")
                submenu.selected.push_back(attribute(item, "title"));
        }
    }
    xmlFreeDoc(doc);
    return found;
}

// A board whose cameras are those of another recorder.
class MirrorBoard : public camera_core_fixture::SteeredBoard {
public:
    MirrorBoard() : dvrObject(nullptr) {}
    dvr::UString getType() const override { return dvr::US("mirrorboard"); }
};

dvrDevice* makeMirrorBoard(char const*, void*)
{
    return new MirrorBoard;
}

dvrCamera* makeMirroredCamera(dvrDevice*)
{
    return new dvrCamera_client(g_core, nullptr);
}

// A second board with the camera "gate" and a camera of another recorder, "lobby"; Bob may see
// "front", "gate" and "lobby", of which "gate" is disabled, and not "yard". His login is the test
// thread's.
struct MenuFixture : camera_core_fixture::CameraCore {
    MenuFixture()
    {
        deviceTypes.push_back({0, "mirrorboard", "Mirrored board", makeMirrorBoard, makeMirroredCamera, nullptr,
                               dvr::Cameraness::NotCamera, dvr::DeviceCategory::CaptureBoard});
        lobby = makeCamera(makeDevice("mirrorboard"), 0, "lobby");
        gate = makeCamera(makeDevice("steeredboard"), 0, "gate");
        gate->getSettingSet()->setIn(dvr::US("disabled"), 1);
        front->getSettingSet()->setSn(dvr::US("name"), dvr::US("Front door & yard"));
        yard->getSettingSet()->setSn(dvr::US("name"), dvr::US("Yard"));
        gate->getSettingSet()->setSn(dvr::US("name"), dvr::US("Gate"));
        bob = addViewer("bob", {"c_live"},
                        front->getName().getUTF8() + "," + gate->getName().getUTF8() +
                            (lobby ? "," + lobby->getName().getUTF8() : std::string()));
        dvr::LoginState::current() = loginOf(bob);
    }
    ~MenuFixture() { dvr::LoginState::current() = dvr::LoginState(); }

    dvrSharedObject<dvrCamera> lobby;
    dvrSharedObject<dvrCamera> gate;
    dvrSharedObject<dvrUser> bob;
};

// The element as XML text; the element stays where it is.
std::string text(xmlNode* node)
{
    xmlBuffer* const buffer = xmlBufferCreate();
    xmlNodeDump(buffer, nullptr, node, 0, 0);
    std::string const written(reinterpret_cast<char const*>(xmlBufferContent(buffer)),
                              static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return written;
}

// As text, for a detached element, which goes with its temporary document.
std::string serialised(xmlNode* node)
{
    xmlDoc* const doc = XMLElement::toDoc(node);
    std::string const written = text(node);
    xmlFreeDoc(doc);
    return written;
}

void fail(std::string const& what)
{
    UnitTest::CurrentTest::Results()->OnTestFailure(*UnitTest::CurrentTest::Details(), what.c_str());
}

std::string joined(std::vector<std::string> const& texts)
{
    std::string all;
    for (std::string const& one : texts)
        all += (all.empty() ? "" : ",") + one;
    return "[" + all + "]";
}

} // namespace

SUITE(HttpXmlLiveMenu)
{
    TEST_FIXTURE(MenuFixture, TheLiveMenuMatchesTheGoldenFile)
    {
        REQUIRE CHECK(lobby && dynamic_cast<dvrCamera_client*>(lobby.operator->()) != nullptr);
        // The camera's id is made anew for each core.
        std::string text = byLines(httpXml::liveMenuText(httpXml::liveLayouts(), true).getUTF8());
        std::string const id = front->getName().getUTF8();
        if (std::size_t const at = text.find(id); at != std::string::npos)
            text.replace(at, id.size(), "FRONT");
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        CHECK_EQUAL(goldenFile("live_menu.expected"), text);
    }

    TEST_FIXTURE(MenuFixture, TheSubmenusFollowTheLayoutsTheServerAndTheCamerasSeen)
    {
        std::vector<std::string> const singleChoice{"size", "layout", "timeout", "interval", "quality", "mode"};
        struct Case {
            char const* name;
            std::vector<httpXml::Layout> layouts;
            bool rtsp;
            std::vector<std::string> cameras;
            std::vector<std::string> layoutTitles;
            std::vector<std::string> modes;
        };
        std::vector<Case> const cases{
            {"the live page's layouts with a server",
             httpXml::liveLayouts(),
             true,
             {"Front door & yard"},
             {"1x1", "2x1", "2x2", "2x3", "2x4", "3x1", "3x2", "3x3", "3x4", "4x1", "4x2", "4x3", "4x4"},
             {"JPEG mode", "RTSP (No acceleration)", "RTSP (Hardware acceleration)"}},
            {"no layout, no server", {}, false, {"Front door & yard"}, {}, {"JPEG mode"}},
            {"one layout of 4 rows and 1 column", {{4, 1}}, false, {"Front door & yard"}, {"4x1"}, {"JPEG mode"}},
        };
        for (Case const& c : cases) {
            std::map<std::string, Submenu> const menu = submenus(c.layouts, c.rtsp);
            CHECK_EQUAL(9u, menu.size());
            CHECK(menu.at("").titles == std::vector<std::string>{"fullscreen"});
            if (menu.at("cameras").titles != c.cameras || menu.at("cameras").selected != c.cameras)
                fail(std::string(c.name) + ": cameras " + joined(menu.at("cameras").titles));
            if (menu.at("layout").titles != c.layoutTitles)
                fail(std::string(c.name) + ": layouts " + joined(menu.at("layout").titles));
            if (menu.at("mode").titles != c.modes)
                fail(std::string(c.name) + ": modes " + joined(menu.at("mode").titles));
            for (std::string const& id : singleChoice) {
                std::size_t const expected = id == "layout" && c.layouts.empty() ? 0 : 1;
                if (menu.at(id).selected.size() != expected)
                    fail(std::string(c.name) + ": selected in " + id + " " + joined(menu.at(id).selected));
            }
            CHECK(menu.at("info").selected.empty());
        }
        CHECK(submenus({{1, 1}}, false).at("layout").selected == std::vector<std::string>{"1x1"});
        CHECK(submenus({{1, 1}}, false).at("interval").selected == std::vector<std::string>{"100"});
        CHECK(submenus({{1, 1}}, false).at("quality").selected == std::vector<std::string>{"50"});

        // Once Bob may see none of the enabled cameras, the submenu is there and empty.
        setGroup(*groups["bob"], "permittedcameras", "string", gate->getName().getUTF8());
        std::map<std::string, Submenu> const none = submenus({{1, 1}}, false);
        REQUIRE CHECK(none.count("cameras") == 1);
        CHECK(none.at("cameras").titles.empty());
    }

    TEST(TheItemHelpersWriteOnlyTheAttributesTheyAreGiven)
    {
        struct Case {
            char const* name;
            std::string text;
            char const* expected;
        };
        xmlNode* const parent = XMLElement::newNode(dvr::US("submenu"));
        std::vector<Case> const cases{
            {"an item without value, icon or type", serialised(httpXml::createMenuItem({}, {}, {}, {})),
             R"(<menuitem title=""/>)"},
            {"an item with every attribute",
             serialised(httpXml::createMenuItem(dvr::US("v"), dvr::US("T"), dvr::US("i"), dvr::US("k"))),
             R"(<menuitem value="v" title="T" icon="i" type="k"/>)"},
            {"an added item without a title takes its value",
             text(httpXml::addMenuItem(parent, dvr::US("15"), {}, {}, {})), R"(<menuitem value="15" title="15"/>)"},
            {"a size item with a title keeps its size", text(httpXml::addSizeMenuItem(parent, {0, 0}, dvr::US("Fit"))),
             R"(<menuitem title="Fit" type="size" width="0" height="0"/>)"},
            {"a size item without a title is named by its size", text(httpXml::addSizeMenuItem(parent, {352, 288}, {})),
             R"(<menuitem title="352x288" type="size" width="352" height="288"/>)"},
            {"a grid item is named rows by columns", text(httpXml::addGridMenuItem(parent, 4, 1)),
             R"(<menuitem title="4x1" type="grid" rows="4" cols="1"/>)"},
            {"a single-choice submenu without an icon",
             serialised(httpXml::createLiveSubMenu(dvr::US("s"), dvr::US("S"), {}, false)),
             R"(<submenu id="s" title="S"/>)"},
            {"a multiselectable submenu with an icon",
             serialised(httpXml::createLiveSubMenu(dvr::US("m"), dvr::US("M"), dvr::US("video"), true)),
             R"(<submenu id="m" title="M" multiselectable="true" icon="video"/>)"},
        };
        for (Case const& c : cases)
            if (c.text != c.expected)
                fail(std::string(c.name) + ": " + c.text);
        // Appended in order, the selection last.
        httpXml::selectMenuItem(httpXml::addLiveSubMenu(parent, dvr::US("x"), dvr::US("X"), {}, false));
        CHECK_EQUAL(5u, elements(parent).size());
        CHECK_EQUAL(R"(<submenu id="x" title="X" selected="true"/>)", text(elements(parent).back()));
        xmlFreeDoc(XMLElement::toDoc(parent));
    }
}
