// Tests of the element containers: modifications travelling up to the window, removal, search by id,
// the refreshable elements, the containers' XML, submission, tabs, and the deferred deletion of
// elements discarded inside their own handlers.
#include "window/window_element_container.h"

#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <string>

using window_fixture::EventRecorder;
using window_fixture::Probe;
using window_fixture::xmlOf;

SUITE(WindowElementContainers)
{
    TEST(ASetterRaisesOneEventAtTheWindowPerChangeWithTheWindowsId)
    {
        Window window(dvr::US("win"));
        WindowContent* const content = window.addContent(dvr::US("Title"), dvr::US("area"));
        WindowRow* const row = content->addRow(dvr::US("row"));
        WindowText* const text = row->addText(dvr::US("a"), dvr::US("label"));
        EventRecorder const atRow(*row, {KEVT_ELEMENT_MODIFIED});
        EventRecorder const atContent(*content, {KEVT_ELEMENT_MODIFIED});
        EventRecorder const atWindow(window, {KEVT_ELEMENT_MODIFIED});

        text->setText(dvr::US("b"));
        text->setHidden(true);

        CHECK_EQUAL(2u, atRow.events.size());
        CHECK_EQUAL(2u, atContent.events.size());
        CHECK_EQUAL(2u, atWindow.events.size());
        struct Level {
            char const* name;
            EventRecorder const& recorder;
            char const* containerId;
        } const levels[] = {{"row", atRow, "row"}, {"content", atContent, "area"}, {"window", atWindow, "win"}};
        for (auto const& level : levels) {
            auto const* const first = level.recorder.at<KWindowElementContainerEvent>(0);
            auto const* const second = level.recorder.at<KWindowElementContainerEvent>(1);
            CHECK_CASE(level.name, first != nullptr && second != nullptr);
            if (first == nullptr || second == nullptr)
                continue;
            CHECK_CASE_EQUAL(level.name, std::string(level.containerId), first->containerId().getUTF8());
            CHECK_CASE(level.name, first->originalEvent() != nullptr && second->originalEvent() != nullptr);
            if (first->originalEvent() == nullptr || second->originalEvent() == nullptr)
                continue;
            CHECK_CASE_EQUAL(level.name, std::string("label"), first->originalEvent()->elementId().getUTF8());
            CHECK_CASE(level.name, !first->originalEvent()->hiddenChanged && first->originalEvent()->attribute.empty());
            CHECK_CASE(level.name, second->originalEvent()->hiddenChanged);
        }
        // The page finds the element by the original event's id.
        CHECK(window.element(dvr::US("label")) == text);
    }

    TEST(AContentAreasOwnModificationReachesTheWindowNamed)
    {
        Window window(dvr::US("win"));
        WindowContent* const content = window.addContent(dvr::US("Old"), dvr::US("area"));
        EventRecorder const atWindow(window, {KEVT_ELEMENT_MODIFIED});
        content->setTitle(dvr::US("Old"));
        content->setIcon(dvr::US("cam"));
        auto const* const title = atWindow.at<KWindowElementContainerEvent>(0);
        auto const* const icon = atWindow.at<KWindowElementContainerEvent>(1);
        CHECK(title != nullptr && title->originalEvent()->attribute == "title" &&
              title->originalEvent()->elementId() == "area");
        CHECK(icon != nullptr && icon->originalEvent()->attribute == "icon");
    }

    TEST(ARemovedChildStaysUsableAndReportsNoMore)
    {
        bool destroyed = false;
        auto* const probe = new Probe(nullptr, dvr::US("p"), &destroyed);
        {
            WindowList list(nullptr, dvr::US("list"), -1);
            list.addChild(probe, WindowElementContainer::Append);
            EventRecorder const recorder(list, {KEVT_ELEMENT_MODIFIED});
            probe->setBusy(true);
            CHECK_EQUAL(1u, recorder.events.size());
            list.removeChild(probe);
            list.removeChild(probe);
            probe->setBusy(false);
            CHECK_EQUAL(1u, recorder.events.size());
            CHECK(list.children().empty());
        }
        CHECK(!destroyed);
        CHECK(!probe->isBusy());
        delete probe;
        CHECK(destroyed);
    }

    TEST(ElementSearchIsPreOrderAndNeverMatchesTheContainer)
    {
        WindowList root(nullptr, dvr::US("root"), -1);
        WindowRow* const row = root.addRow(dvr::US("row"));
        WindowList* const inner = row->addList(dvr::US("inner"), 3);
        WindowText* const deep = inner->addText(dvr::US("deep"), dvr::US("twin"));
        WindowText* const later = root.addText(dvr::US("later"), dvr::US("twin"));
        WindowLineBreak* const lineBreak = inner->addLineBreak();
        CHECK(root.element(dvr::US("twin")) == deep);
        CHECK(root.element(dvr::US("inner")) == inner);
        CHECK(root.element(dvr::US("root")) == nullptr);
        CHECK(root.element(dvr::US("none")) == nullptr);
        CHECK(root.element(dvr::UString()) == lineBreak);
        CHECK(later->parent() == &root);
    }

    TEST(RefreshableElementsAreTheLeavesWithAPositiveRate)
    {
        WindowList root(nullptr, dvr::US("root"), -1);
        WindowContent* const content = root.addContent(dvr::US("c"), dvr::US("t"));
        WindowRow* const row = content->addRow(dvr::US("r"));
        auto* const panel = new Probe(row, dvr::US("panel"));
        panel->rate = 500;
        row->addChild(panel, WindowElementContainer::Append);
        row->addChild(new Probe(row, dvr::US("still")), WindowElementContainer::Append);
        std::vector<WindowElement*> const found = root.refreshableElements();
        CHECK_EQUAL(1u, found.size());
        CHECK(!found.empty() && found.front() == panel);
    }

    TEST(GoldenXmlOfContainers)
    {
        struct Case {
            char const* name;
            std::function<void(WindowList&)> build;
            char const* expected;
        } const cases[] = {
            {"content without icon", [](WindowList& l) { l.addContent(dvr::US("c"), dvr::UString()); },
             "<content id=\"c\" title=\"\"/>"},
            {"borderless content with icon",
             [](WindowList& l) {
                 WindowContent* const content = l.addContent(dvr::US("c"), dvr::US("T"));
                 content->borderless = true;
                 content->setIcon(dvr::US("i.png"));
             },
             "<content borderless=\"true\" icon=\"i.png\" id=\"c\" title=\"T\"/>"},
            {"list without width", [](WindowList& l) { l.addList(dvr::US("l"), -1); }, "<list id=\"l\"/>"},
            {"list of width 0", [](WindowList& l) { l.addList(dvr::US("l"), 0); }, "<list id=\"l\" width=\"0\"/>"},
            {"row with both flags clear", [](WindowList& l) { l.addRow(dvr::US("r")); }, "<row id=\"r\"/>"},
            {"button and option row",
             [](WindowList& l) {
                 WindowRow* const row = l.addRow(dvr::US("r"));
                 row->buttonRow = true;
                 row->optionRow = true;
             },
             "<row buttonrow=\"true\" id=\"r\" optionrow=\"true\"/>"},
            {"tab area with tabs",
             [](WindowList& l) {
                 WindowTabArea* const area = l.addTabArea(dvr::US("ta"));
                 area->addTab(dvr::US("b"), dvr::US("B"), WindowElementContainer::Append);
                 area->addTab(dvr::US("a"), dvr::US("A"), WindowElementContainer::Prepend);
                 area->addTab(dvr::US("c"), dvr::UString(), WindowElementContainer::Append)->addTopic(dvr::US("x"));
             },
             "<tabarea id=\"ta\"><tab id=\"a\" title=\"A\"/><tab id=\"b\" title=\"B\"/>"
             "<tab id=\"c\" title=\"\"><topic topic=\"x\"/></tab></tabarea>"},
            {"children in order",
             [](WindowList& l) {
                 WindowRow* const row = l.addRow(dvr::UString());
                 row->addText(dvr::US("1"), dvr::UString());
                 row->addLineBreak();
                 row->addText(dvr::US("2"), dvr::UString());
             },
             "<row><text text=\"1\" type=\"normal\"/><linebreak/><text text=\"2\" type=\"normal\"/></row>"},
        };
        for (auto const& test : cases) {
            WindowList list(nullptr, dvr::US("outer"), -1);
            test.build(list);
            CHECK_CASE_EQUAL(test.name, std::size_t(1), list.children().size());
            if (!list.children().empty())
                CHECK_CASE_EQUAL(test.name, std::string(test.expected), xmlOf(*list.children().front()));
        }
    }

    TEST(AddErrorTextSendsItsOneModificationUpAtOnce)
    {
        WindowList list(nullptr, dvr::US("list"), -1);
        EventRecorder const recorder(list, {KEVT_ELEMENT_MODIFIED});
        WindowText* const text = list.addErrorText(dvr::US("err"), dvr::US("Bad"));
        CHECK_EQUAL(1u, recorder.events.size());
        CHECK(text->type() == WindowText::Error && text->id() == "err" && text->text() == "Bad");
    }

    TEST(TheLabelledTextInputsSettersReachNobody)
    {
        WindowList list(nullptr, dvr::US("list"), -1);
        EventRecorder const recorder(list, {KEVT_ELEMENT_MODIFIED});
        WindowTextInput* const input = list.addTextInput(dvr::US("i"), dvr::US("L"), true, true, 5, dvr::US("v"));
        CHECK(recorder.events.empty());
        CHECK(input->isSilent() && input->isReadOnly() && input->size() == 5 && input->label() == "L");
        input->setSize(6);
        CHECK_EQUAL(1u, recorder.events.size());
    }

    TEST(SubmitCarriesTheValuesAndRowsAlsoWhenEmpty)
    {
        Window window(dvr::US("w"));
        WindowContent* const content = window.addContent(dvr::US("T"), dvr::US("form"));
        EventRecorder const recorder(*content, {KEVT_SUBMITTED});
        EventRecorder const atWindow(window, {KEVT_SUBMITTED});
        content->submit({{dvr::US("name"), dvr::US("cam")}}, {WindowGridRow{{{dvr::US("a"), dvr::US("1")}, {dvr::US("b"), dvr::US("2")}}, false, true}});
        content->submit({}, {});
        CHECK_EQUAL(2u, recorder.events.size());
        CHECK_EQUAL(0u, atWindow.events.size());
        auto const* const first = recorder.at<KWindowElementContainerEvent>(0);
        CHECK(first != nullptr && first->containerId() == "form" && first->originalEvent() == nullptr);
        if (first != nullptr) {
            CHECK(first->values().at(dvr::US("name")) == "cam");
            CHECK(first->rows().size() == 1 && first->rows()[0].values.size() == 2 && first->rows()[0].error);
        }
        auto const* const second = recorder.at<KWindowElementContainerEvent>(1);
        CHECK(second != nullptr && second->values().empty() && second->rows().empty());
    }

    TEST(AnElementDiscardedInItsOwnHandlerIsDeletedAfterTheMessage)
    {
        // An editor that rebuilds itself when its own button is clicked: the button's click handler
        // discards every child (the button among them) and adds new ones.
        Window window(dvr::US("w"));
        WindowDeletionList pageList;
        window.setDeletionList(&pageList);
        WindowContent* const editor = window.addContent(dvr::US("Editor"), dvr::US("ed"));
        bool oldButtonGone = false;
        auto* const button = new Probe(editor, dvr::US("rebuild"), &oldButtonGone);
        editor->addChild(button, WindowElementContainer::Append);
        int rebuilds = 0;
        button->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), [&](wxEvent&) {
            editor->clearLater();
            editor->addText(dvr::US("rebuilt"), dvr::US("t"));
            // The handler still runs on the old button, which must still exist.
            button->setState(WindowElement::StateSuccess);
            ++rebuilds;
        });
        button->click(dvr::UString());
        CHECK_EQUAL(1, rebuilds);
        CHECK(!oldButtonGone);
        CHECK_EQUAL(1u, pageList.size());
        CHECK(window.element(dvr::US("rebuild")) == nullptr);
        CHECK(window.element(dvr::US("t")) != nullptr);
        pageList.deleteAll();
        CHECK(oldButtonGone);
        CHECK(pageList.empty());
    }

    TEST(WithoutAPageListDiscardedElementsLiveUntilTheirContainerGoes)
    {
        bool gone = false;
        {
            WindowList list(nullptr, dvr::US("list"), -1);
            auto* const probe = new Probe(&list, dvr::US("p"), &gone);
            list.addChild(probe, WindowElementContainer::Append);
            list.discardChild(probe);
            CHECK(list.children().empty());
            CHECK(!gone);
        }
        CHECK(gone);
    }
}
