// Tests of the event kinds: events built from console lines and the members of I/O events.
#include "rules/event.h"
#include "tools/command.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>

#include <stdexcept>

using dvr::UString;

namespace {

dvrCommand line(char const* verb, std::initializer_list<char const*> params)
{
    dvrCommand command(UString::fromUTF8(verb));
    for (char const* param : params)
        command << UString::fromUTF8(param);
    return command;
}

class EventCatcher : public dvr::EventSlot {
public:
    void receiveSignal(dvrSharedObject<dvr::Event const> const& event) override { events.push_back(event); }
    std::vector<dvrSharedObject<dvr::Event const>> events;
};

} // namespace

SUITE(Events)
{
    TEST(EventLinesPostEvents)
    {
        EventCatcher catcher;
        dvr::Event::getSignal().connect(catcher);
        dvr::Event::postEvent(line("event", {"text", "1341909605", "door", "open"}));
        dvr::Event::postEvent(line("event", {"plate", "1341909606", "cam", "ABC", "1", "2", "3", "4"}));
        dvr::Event::postEvent(line("event", {"text", "soon", "door", "open"}));
        dvr::Event::postEvent(line("event", {"media", "1341909607", "x", "y"}));
        dvr::Event::getSignal().disconnect(catcher, dvr::WaitMode::Wait);

        REQUIRE CHECK_EQUAL(2u, catcher.events.size());
        auto const* const text = dynamic_cast<dvr::PlainTextEvent const*>(&*catcher.events[0]);
        REQUIRE CHECK(text != nullptr);
        CHECK_EQUAL(1341909605, text->getTime());
        CHECK_EQUAL("door", text->getText().getUTF8());
        CHECK_EQUAL("open", text->getExtraText().getUTF8());
        auto const* const plate = dynamic_cast<dvr::PlateEvent const*>(&*catcher.events[1]);
        REQUIRE CHECK(plate != nullptr);
        CHECK_EQUAL("cam", plate->getCameraName().getUTF8());
        CHECK(plate->getCoord(1) == (dvr::PlateEvent::Corner{1, 2}));
        CHECK(plate->getCoord(4) == (dvr::PlateEvent::Corner{0, 0}));
        CHECK_THROW(plate->getCoord(5), std::out_of_range);
        CHECK_THROW(plate->getCoord(0), std::out_of_range);
    }

    // The direction of an I/O event as a member: one word, unknown words undefined, no word or a
    // trailing blank refused with the type kept; a fresh event is undefined on no port.
    TEST(IOEventDirectionReadsOneWord)
    {
        struct Case {
            char const* text;
            bool taken;
            char const* after;
        };
        Case const cases[] = {{"output", true, "output"},    {"input", true, "input"},
                              {"Output", true, "undefined"}, {"sideways", true, "undefined"},
                              {"", false, "input"},          {"output ", false, "input"}};
        for (Case const& c : cases) {
            dvr::IOEvent event(5, dvr::US("dio"), dvr::IOEventType::Input, 2);
            dvr::Serializable* const member = event.getSerializableMembers().at(dvr::US("iotype"));
            CHECK_CASE_EQUAL(c.text, c.taken, member->setValue(dvr::UString::fromUTF8(c.text)));
            CHECK_CASE_EQUAL(c.text, std::string(c.after), member->getValueString().getUTF8());
            CHECK_CASE_EQUAL(c.text, std::string("IOEventType"), member->getTypeName().getUTF8());
        }
        dvr::IOEvent const fresh;
        CHECK(fresh.getType() == dvr::IOEventType::Undefined);
        CHECK_EQUAL(-1, fresh.getPort());
        CHECK_EQUAL("IOEvent", fresh.getTypeName().getUTF8());
        CHECK_EQUAL("io", fresh.getKind().getUTF8());
    }
}
