// Tests of the settings menu tree: the XML of entries, submenus and the root, rebuilding by
// replacement, the search by id, and open requests climbing to the root.
#include "testing/case_check.h"
#include "web/menu/web_menu.h"
#include "window/window.h"
#include "window/window_events.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The element's XML without the declaration line and the final line feed.
std::string xmlOf(WebMenuItem const& item)
{
    std::string text = XMLElement::toString(item.toXml()).getUTF8();
    // The cut falls after the first line feed, which assumes that the declaration stands on a line
    // of its own. Text without a line feed is kept whole.
    std::size_t const start = text.find('\n');
    text = start == std::string::npos ? text : text.substr(start + 1);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A submenu whose rebuild runs the test's filler, and whose clicks open what the test says.
class TestSubmenu : public WebSubmenu {
public:
    // The id is passed as the title too, so expected XML shows the same word in both attributes.
    // An empty parent handle makes the submenu the top of its tree.
    TestSubmenu(dvrSharedObject<WebMenuItem> const& parent, char const* id, bool showAdd = false)
        : WebSubmenu(parent, dvr::UString::fromUTF8(id), dvr::UString::fromUTF8(id), std::nullopt, false)
    {
        m_showAdd = showAdd;
    }

    // Runs inside each refresh() and appends to the list being built. Left empty, the rebuild
    // appends nothing and the submenu ends up without children.
    std::function<void(TestSubmenu&, Mutator&)> fill;
    std::function<void(dvr::UString const&)> clicked;
    using WebSubmenu::onRequestOpen;

protected:
    void doRefresh(Mutator& children) override
    {
        if (fill)
            fill(*this, children);
    }
    void onClicked(dvr::UString const& id) override
    {
        if (clicked)
            clicked(id);
    }
};

// Makes a new object on each call, so two rebuilds never share an entry. The caller has to append
// it; only the link from entry to parent is set here.
dvrSharedObject<WebMenuItem> entry(WebSubmenu const& parent, char const* id)
{
    return dvrSharedObject<WebMenuItem>(
        new WebMenuItem(parent.self(), dvr::UString::fromUTF8(id), dvr::US("Entry"), std::nullopt, false));
}

// A submenu made in a rebuild of parent, rebuilt at once with its own filler.
dvrSharedObject<TestSubmenu> child(WebSubmenu const& parent, char const* id,
                                   std::function<void(TestSubmenu&, WebSubmenu::Mutator&)> fill = {})
{
    dvrSharedObject<TestSubmenu> const made(new TestSubmenu(parent.self(), id));
    // The filler must be in place before refresh(), or the submenu would be built empty. That
    // refresh() runs nested inside the parent's own rebuild, and the caller still has to append
    // the result to the parent's list.
    made->fill = std::move(fill);
    made->refresh();
    return made;
}

// A window that tells when it is deleted.
class Probe : public Window {
public:
    // The flag belongs to the test and must outlive the window, because the destructor writes
    // through the pointer.
    explicit Probe(bool* deleted) : Window(dvr::US("probe")), m_deleted(deleted) {}
    ~Probe() override { *m_deleted = true; }

private:
    bool* const m_deleted;
};

} // namespace

SUITE(WebMenuTree)
{
    TEST(EntryXmlByIconAndMark)
    {
        // An absent icon and an unset mark leave their attributes out altogether. Only the Sheet
        // style adds icon-class; a Single picture gets the icon attribute alone.
        struct Case {
            char const* name;
            std::optional<WebMenuIcon> icon;
            bool broken;
            char const* expected;
        } const cases[] = {
            {"no icon", std::nullopt, false, "<menuitem id=\"cam\" title=\"Front &amp; back\"/>"},
            {"single picture", WebMenuIcon{dvr::US("camera.png"), dvr::Icon::Style::Single}, false,
             "<menuitem id=\"cam\" title=\"Front &amp; back\" icon=\"camera.png\"/>"},
            {"sprite, broken", WebMenuIcon{dvr::US("sprite_16[6].png"), dvr::Icon::Style::Sheet}, true,
             "<menuitem id=\"cam\" title=\"Front &amp; back\" icon=\"sprite_16[6].png\" icon-class=\"menu-mask-icon\" "
             "broken=\"true\"/>"},
        };
        for (auto const& test : cases) {
            WebMenuItem const item({}, dvr::US("cam"), dvr::US("Front & back"), test.icon, test.broken);
            CHECK_CASE_EQUAL(test.name, std::string(test.expected), xmlOf(item));
        }
        WebMenuItem const blank({}, {}, {}, std::nullopt, false);
        CHECK_EQUAL("<menuitem id=\"\" title=\"\"/>", xmlOf(blank));
        // A null element gives an empty handle, not a blank entry.
        CHECK(!WebMenuItem::toMenuItem({}, nullptr));
    }

    TEST(RootAndSubmenuXml)
    {
        // The root's own XML is the settings menu's golden file.
        dvrSharedObject<TestSubmenu> const top(new TestSubmenu({}, "cameras", true));
        // Nothing has been rebuilt yet, so there are no children and the element closes itself.
        // After the refresh below the same attributes stand on an opening tag.
        CHECK_EQUAL("<submenu id=\"cameras\" title=\"cameras\" showadd=\"true\" add_=\"Add\"/>", xmlOf(*top));
        top->fill = [](TestSubmenu& self, WebSubmenu::Mutator& children) {
            children->push_back(entry(self, "a"));
            // This filler runs within child(), so "inner" already holds "b" when it is appended.
            // It is made without showAdd and therefore carries neither showadd nor add_.
            children->push_back(child(self, "inner", [](TestSubmenu& inner, WebSubmenu::Mutator& list) {
                list->push_back(entry(inner, "b"));
            }));
        };
        top->refresh();
        CHECK_EQUAL("<submenu id=\"cameras\" title=\"cameras\" showadd=\"true\" add_=\"Add\">"
                    "<menuitem id=\"a\" title=\"Entry\"/>"
                    "<submenu id=\"inner\" title=\"inner\"><menuitem id=\"b\" title=\"Entry\"/></submenu>"
                    "</submenu>",
                    xmlOf(*top));
    }

    TEST(EachRebuildPublishesNewEntriesAndOldSnapshotsKeepTheirs)
    {
        dvrSharedObject<TestSubmenu> const menu(new TestSubmenu({}, "m"));
        menu->fill = [](TestSubmenu& self, WebSubmenu::Mutator& children) { children->push_back(entry(self, "x")); };
        menu->refresh();
        // Holding this snapshot keeps the old entry alive through the second rebuild, so the
        // comparison of the two entries below can't be fooled by a reused address.
        auto const before = menu->children();
        menu->refresh();
        auto const after = menu->children();
        CHECK(before->size() == 1 && after->size() == 1);
        CHECK((*before)[0] != (*after)[0]);
        CHECK((*after)[0]->parent().get() == dvrSharedObject<WebMenuItem>(menu));
        CHECK(menu->children() == after);
    }

    TEST(ARebuildThatThrowsKeepsWhatItAppended)
    {
        dvrSharedObject<TestSubmenu> const menu(new TestSubmenu({}, "m"));
        menu->fill = [](TestSubmenu& self, WebSubmenu::Mutator& children) {
            children->push_back(entry(self, "first"));
            throw std::runtime_error("gone");
        };
        // The exception passes through refresh() to the caller, and "first", appended before the
        // throw, is published all the same.
        CHECK_THROW(menu->refresh(), std::runtime_error);
        CHECK(menu->children()->size() == 1 && (*menu->children())[0]->id() == "first");
        menu->fill = {};
        menu->refresh(); // the writer lock was let go
        CHECK(menu->children()->empty());
    }

    TEST(SearchIsDepthFirstAndSkipsPlainEntries)
    {
        dvrSharedObject<TestSubmenu> const menu(new TestSubmenu({}, "top"));
        dvrSharedObject<TestSubmenu> deep;
        dvrSharedObject<TestSubmenu> later;
        // The tree is plain, a (plain, twin), twin. A depth-first search enters "a" and meets the
        // inner twin first; a search level by level would return the outer one, kept in later.
        menu->fill = [&](TestSubmenu& self, WebSubmenu::Mutator& children) {
            children->push_back(entry(self, "plain"));
            children->push_back(child(self, "a", [&](TestSubmenu& a, WebSubmenu::Mutator& list) {
                list->push_back(entry(a, "plain"));
                deep = child(a, "twin");
                list->push_back(deep);
            }));
            later = child(self, "twin");
            children->push_back(later);
        };
        menu->refresh();
        CHECK(menu->submenu(dvr::US("twin")) == deep);
        CHECK(menu->submenu(dvr::US("a")));
        CHECK(!menu->submenu(dvr::US("plain")));
        // The search covers what lies below the submenu it is called on, not that submenu itself.
        CHECK(!menu->submenu(dvr::US("top")));
        CHECK(!menu->submenu(dvr::US("nothing")));
    }

    TEST(OpenRequestsClimbToTheRoot)
    {
        dvrSharedObject<WebMenu> const root(new WebMenu(nullptr, {}));
        std::vector<std::string> handled;
        Window* taken = nullptr;
        // The handler doesn't call Skip(), so the event counts as handled and the window passes to
        // the handler, which here means the test must delete it.
        root->Bind(wxEventTypeTag<wxEvent>(KEVT_MENU_OPEN_WINDOW_REQUEST), [&](wxEvent& event) {
            auto const& request = static_cast<KMenuEvent&>(event);
            handled.push_back("window");
            taken = request.window;
            // The event names the root as its object although the leaf made the request, and a
            // window request leaves the url empty.
            CHECK(request.GetEventObject() == &*root && request.url.empty());
        });
        root->Bind(wxEventTypeTag<wxEvent>(KEVT_MENU_OPEN_FRAME_REQUEST), [&](wxEvent& event) {
            handled.push_back("frame " + static_cast<KMenuEvent&>(event).url.getUTF8());
        });
        dvrSharedObject<TestSubmenu> const top(new TestSubmenu(root->self(), "top"));
        dvrSharedObject<TestSubmenu> const leaf(new TestSubmenu(top->self(), "leaf"));
        bool deleted = false;
        // The handle is captured by reference: a copy stored in the leaf's own callback would make
        // the leaf hold itself.
        leaf->clicked = [&](dvr::UString const& id) {
            if (id == "window")
                leaf->requestOpen(new Probe(&deleted));
            else
                leaf->requestOpen(dvr::US("/admin/"));
            handled.push_back("click returns");
        };
        leaf->click(dvr::US("window"));
        leaf->click(dvr::US("frame"));
        // "window" comes before "click returns", so the root's handler has finished by the time
        // requestOpen() returns to the click.
        CHECK((handled == std::vector<std::string>{"window", "click returns", "frame /admin/", "click returns"}));
        CHECK(taken != nullptr && !deleted);
        delete taken;
    }

    TEST(ARequestNobodyTakesDeletesTheWindow)
    {
        bool deleted = false;
        // The root is held by no handle: its children get no parent.
        WebMenu unheld(nullptr, {});
        // self() gives an empty handle here, so the request has nowhere to climb and ends at the
        // orphan, which must then delete the window.
        dvrSharedObject<TestSubmenu> const orphan(new TestSubmenu(unheld.self(), "orphan"));
        CHECK(!orphan->parent().get());
        orphan->requestOpen(new Probe(&deleted));
        CHECK(deleted);

        deleted = false;
        // This root is properly held and the request can reach it, but no handler is bound, so the
        // window is deleted just the same.
        dvrSharedObject<WebMenu> const root(new WebMenu(nullptr, {}));
        dvrSharedObject<TestSubmenu> const top(new TestSubmenu(root->self(), "top"));
        top->requestOpen(new Probe(&deleted));
        CHECK(deleted);
    }

    TEST(ClonedEventsKeepTheirFields)
    {
        KMenuEvent event(KEVT_MENU_OPEN_FRAME_REQUEST, nullptr);
        event.url = dvr::US("/x");
        // Clone() hands over a new object that the caller owns. The cast below also checks that
        // the copy is still a KMenuEvent and not cut down to its base class.
        std::unique_ptr<wxEvent> const copy(event.Clone());
        auto const* const cloned = dynamic_cast<KMenuEvent const*>(copy.get());
        CHECK(cloned != nullptr && cloned->url == "/x" && cloned->window == nullptr && cloned->GetId() == 0 &&
              cloned->GetEventType() == KEVT_MENU_OPEN_FRAME_REQUEST);
    }
}
