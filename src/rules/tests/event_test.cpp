// Tests of the event kinds: the post filter, the member texts, the serialised form, the "event"
// console lines and the statements that store text and plate events.
#include "rules/event.h"
#include "rules/event_services.h"
#include "image/tests/picture_settings.h"
#include "objects/local_host.h"
#include "tools/clock.h"
#include "tools/command.h"
#include "tools/xml_serializer.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>

#include <boost/uuid/uuid_io.hpp>

#include <cctype>
#include <cstring>
#include <map>
#include <stdexcept>

using dvr::UString;

namespace {

// Sends events through posting, console lines, serialising and statement building and checks what
// arrives at the far end. EventCatcher records what the signal delivers, while FakeEventServices,
// installed for the tests that need it, supplies one camera and one device and records the stored
// rows. Small helpers build "event" commands and reach members by name. A catcher has to exist
// before the post it is to see, and the checks can follow at once because delivery is over when
// postEvent returns. Tables of cases carry most of the rules, with the case named in a failed
// check.
dvrCommand line(std::initializer_list<char const*> params)
{
    dvrCommand command(UString::fromUTF8("event"));
    for (char const* param : params)
        command << UString::fromUTF8(param);
    return command;
}

// Connected for exactly its own lifetime, so its scope decides what it records: one declared
// inside a loop body starts empty for each case.
class EventCatcher : public dvr::EventSlot {
public:
    EventCatcher() { dvr::Event::observeEvents(*this); }
    // The members are destroyed right after this body, so the slot has to leave the signal first;
    // the wait is for a delivery that may still be running.
    ~EventCatcher() override { dvr::Event::getSignal().disconnect(*this, dvr::WaitMode::Wait); }
    void receiveSignal(dvrSharedObject<dvr::Event const> const& event) override
    {
        // Recorded before the nested post, so the outer event stands in front of the inner one.
        events.push_back(event);
        if (inner) {
            // Taken into a local and cleared before posting, because postEvent comes back into
            // this method and would find inner still set.
            auto const posted = inner;
            inner = dvrSharedObject<dvr::Event const>();
            dvr::Event::postEvent(posted);
        }
    }
    std::vector<dvrSharedObject<dvr::Event const>> events;
    dvrSharedObject<dvr::Event const> inner; // posted from inside the next delivery
};

// One camera "cam1" with a picture, one device "dio"; rows stored are recorded.
class FakeEventServices : public dvr::EventServices {
public:
    bool legacyNotifications() override { return legacy; }
    std::optional<dvr::EventCamera> camera(UString const& name) override
    {
        if (name != dvr::US("cam1"))
            return std::nullopt;
        dvrImage picture(64, 48, dvr::PixelFormat::RGB24, std::nullopt, 1);
        // Filled row by row, since a line of the plane may be longer than its 64 * 3 = 192 bytes
        // of pixels; getLinesize gives the step.
        for (unsigned row = 0; row < 48; ++row)
            std::memset(const_cast<std::uint8_t*>(picture.getPlane(0)) + row * picture.getLinesize(0), 90, 64 * 3);
        return dvr::EventCamera{dvr::US("uuid-of-cam1"), picture};
    }
    bool hasDevice(UString const& name) override { return name == dvr::US("dio"); }
    void storeTextEvent(std::int64_t time, UString const& text, UString const& extraText,
                        UString const& link) override
    {
        // A row reads time|text|extra text|link, so an empty extra text leaves two bars side by
        // side.
        rows.push_back(std::to_string(time) + "|" + text.getUTF8() + "|" + extraText.getUTF8() + "|" +
                       link.getUTF8());
    }
    bool legacy = false;
    std::vector<std::string> rows;
};

dvrSharedObject<dvr::Event const> textEvent(char const* text)
{
    // Each call makes an event with an identity of its own, even for equal texts; the post filter
    // test relies on this when it posts "other" 99 times.
    return dvrSharedObject<dvr::Event const>(new dvr::PlainTextEvent(5, UString::fromUTF8(text), UString()));
}

std::string memberNames(dvr::Serializable const& object)
{
    std::string names;
    // Names are joined in the order the container gives them, so the expected strings check the
    // order as well as the set of members.
    for (auto const& [name, member] : object.getSerializableMembers())
        names += (names.empty() ? "" : " ") + name.getUTF8();
    return names;
}

bool setMember(dvr::Serializable& object, char const* name, char const* text)
{
    // at() throws for a name the event does not have, so a mistyped member ends the test and does
    // not pass as a refused value.
    return object.getSerializableMembers().at(UString::fromUTF8(name))->setValue(UString::fromUTF8(text));
}

std::string member(dvr::Serializable const& object, char const* name)
{
    return object.getSerializableMembers().at(UString::fromUTF8(name))->getValueString().getUTF8();
}

} // namespace

SUITE(Events)
{
    // An identity is emitted once while it is among the last 100 posted; a slot may post from inside
    // its delivery.
    TEST(PostingDropsRecentIdentities)
    {
        EventCatcher catcher;
        dvrSharedObject<dvr::Event const> const first = textEvent("first");
        dvr::Event::postEvent(first);
        // The second post of the same object is dropped, so the count stays at 1.
        dvr::Event::postEvent(first);
        CHECK_EQUAL(1u, catcher.events.size());

        // The same identity on another object, as an event that arrives by two ways.
        auto* const twin = new dvr::PlainTextEvent(5, dvr::US("twin"), UString());
        // Set through the plain pointer while the twin can still be changed; the handle made below
        // sees it as const.
        REQUIRE CHECK(twin->getSerializableMembers().at(dvr::US("uuid"))->setValue(
            UString::fromUTF8(boost::uuids::to_string(first->getId()))));
        dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(twin));
        CHECK_EQUAL(1u, catcher.events.size());

        // The first event and these 99 make 100 identities, so the first is the oldest one still
        // remembered. Posting it again adds nothing: 1 + 99 = 100 deliveries.
        for (int other = 0; other < 99; ++other)
            dvr::Event::postEvent(textEvent("other"));
        dvr::Event::postEvent(first);
        CHECK_EQUAL(100u, catcher.events.size());
        // One more identity pushes the first event out of the last 100, so both posts are
        // delivered: 100 + 2 = 102.
        dvr::Event::postEvent(textEvent("hundredth"));
        dvr::Event::postEvent(first);
        CHECK_EQUAL(102u, catcher.events.size());

        // The outer event lands at index 102 and, from inside its delivery, the inner one at 103,
        // which makes 104 in all.
        catcher.inner = textEvent("inner");
        dvr::Event::postEvent(textEvent("outer"));
        REQUIRE CHECK_EQUAL(104u, catcher.events.size());
        CHECK_EQUAL("inner", dynamic_cast<dvr::TextEvent const&>(*catcher.events[103]).get().getUTF8());
    }

    TEST(EventValuesAndCopies)
    {
        // Events made in this scope take 4711 as their source serial, and isLocal compares against
        // it. The number is fixed here so that the test does not depend on the machine's own.
        dvr::LocalHost::ThreadOverride const host(4711);
        dvr::PlainTextEvent const fresh;
        CHECK_EQUAL(0, fresh.getTime());
        CHECK(fresh.getLink().empty());
        CHECK_EQUAL(4711, fresh.getSourceSerial());
        CHECK(fresh.isLocal());
        CHECK(fresh.getColor() == (dvr::Event::Color{0, 0, 0}));

        dvr::PlainTextEvent original(77, dvr::US("Door open"), dvr::US("extra"), dvr::US("cam1"));
        original.setColor(0.7f, 0.2f, 1.0f);
        original.setSourceSerial(12);
        CHECK(!original.isLocal());
        // A copy is a new event of this host: time, link, texts and colour come along, but the
        // identity is fresh and the serial is 4711 again, not the 12 of the original.
        dvr::PlainTextEvent const copy(original);
        CHECK_EQUAL(77, copy.getTime());
        CHECK_EQUAL("cam1", copy.getLink().getUTF8());
        CHECK_EQUAL("Door open", copy.get().getUTF8());
        CHECK_EQUAL("extra", copy.getExtraText().getUTF8());
        CHECK_CLOSE(0.7f, copy.getColor()[0], 1e-6f);
        CHECK_CLOSE(0.2f, copy.getColor()[1], 1e-6f);
        CHECK_CLOSE(1.0f, copy.getColor()[2], 1e-6f);
        CHECK_EQUAL(4711, copy.getSourceSerial());
        CHECK(copy.getId() != original.getId());
        CHECK_EQUAL("text", copy.getType().getUTF8());
        CHECK_EQUAL("PlainTextEvent", copy.getTypeName().getUTF8());
    }

    // Member texts: a read must take the whole text, else the member keeps its value.
    TEST(MemberTextsReadWholeValues)
    {
        struct Case {
            char const* member;
            char const* text;
            bool taken;
            char const* after;
        };
        // Leading blanks are accepted and trailing ones are not: " -5" becomes -5, while "12345678
        // " leaves the time at 9. An infinite colour is refused, and a small one comes back in
        // exponent form, 0.0000001 as 1e-07. The serial 99999999999 is beyond 32 bits and is
        // refused, not clamped.
        Case const cases[] = {
            {"time", "12345678", true, "12345678"},   {"time", "12345678 ", false, "9"},
            {"time", "12x", false, "9"},              {"time", " -5", true, "-5"},
            {"color_red", "0.25", true, "0.25"},      {"color_red", "inf", false, "0.7"},
            {"color_red", "1", true, "1"},            {"color_red", "0", true, "0"},
            {"color_red", "0.0000001", true, "1e-07"}, {"confidence", "85", true, "85"},
            {"confidence", "85 ", false, "90"},       {"confidence", "8x5", false, "90"},
            {"confidence", "", false, "90"},          {"x1", " -7", true, "-7"},
            {"sourceSerial", "99999999999", false, "3"},
        };
        for (Case const& c : cases) {
            // A new event for each case, so an accepted value cannot leak into the next one. The
            // values set here are what a refused case must still show: time 9, confidence 90, red
            // 0.7, serial 3.
            dvr::PlateEvent event(9, dvr::US("ABC"), 90, dvr::US("gate"), {1, 1}, {2, 2}, {3, 3}, {4, 4});
            event.setColor(0.7f, 0, 0);
            event.setSourceSerial(3);
            std::string const name = std::string(c.member) + " '" + c.text + "'";
            CHECK_CASE_EQUAL(name, c.taken, setMember(event, c.member, c.text));
            CHECK_CASE_EQUAL(name, std::string(c.after), member(event, c.member));
        }

        dvr::PlainTextEvent event;
        std::string const id = member(event, "uuid");
        // The text form of an identity is 32 hexadecimal digits and 4 hyphens.
        CHECK_EQUAL(36u, id.size());
        std::string upper = id;
        for (char& letter : upper)
            letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        dvr::PlainTextEvent other;
        // Upper case digits are read as the same identity, so the two events now compare equal.
        CHECK(setMember(other, "uuid", upper.c_str()));
        CHECK(other.getId() == event.getId());
        // Leaves out index 8, the first hyphen; the check after next drops the first digit
        // instead. Both texts are 35 characters long and refused, and the identity taken before
        // stays.
        std::string const shortened = id.substr(0, 8) + id.substr(9);
        CHECK(!setMember(other, "uuid", shortened.c_str()));
        CHECK(!setMember(other, "uuid", id.substr(1).c_str()));
        CHECK(other.getId() == event.getId());
    }

    // Members are written in name order; a serialised event read back is the same event, and kinds
    // the reader does not know, or texts that are no events, give none.
    TEST(SerialisedEventsRoundTrip)
    {
        // The text holds angle brackets, an ampersand and quotes, so the round trip also shows
        // that markup characters are escaped and restored.
        dvr::PlainTextEvent original(1700000000, dvr::US("gate <opened> & \"closed\""), dvr::US("north"), dvr::US("cam"));
        original.setColor(1, 0.5f, 0);
        std::string const xml = dvr::XMLSerializer().serialize(original);
        CHECK_EQUAL("color_blue color_green color_red extratext link sourceSerial text time uuid",
                    memberNames(original));
        // Each name must be found behind the one before it. Starting at 0 is enough for the first,
        // as the root tag stands at the beginning of the text.
        std::size_t last = 0;
        for (char const* name : {"color_blue", "color_green", "color_red", "extratext", "link", "sourceSerial", "text",
                                 "time", "uuid"}) {
            std::size_t const at = xml.find(std::string("name=\"") + name + "\"");
            CHECK_CASE(name, at != std::string::npos && at > last);
            last = at;
        }

        boost::optional<UString> typeName;
        std::unique_ptr<dvr::Event> const read = dvr::Event::parse(xml.data(), static_cast<unsigned>(xml.size()), &typeName);
        REQUIRE CHECK(read != nullptr);
        // The cast to a reference throws for another kind, so it also checks that parse built the
        // right class.
        auto const& text = dynamic_cast<dvr::PlainTextEvent const&>(*read);
        CHECK_EQUAL(original.get().getUTF8(), text.get().getUTF8());
        CHECK_EQUAL("north", text.getExtraText().getUTF8());
        CHECK_EQUAL("cam", text.getLink().getUTF8());
        CHECK_EQUAL(1700000000, text.getTime());
        CHECK(text.getId() == original.getId());
        CHECK(text.getColor() == original.getColor());

        dvr::PlateEvent plate(12345678, dvr::US("ABC123"), 90, dvr::US("gate"), {10, 10}, {10, 100}, {50, 100},
                              {100, 100});
        std::string const plateXml = dvr::XMLSerializer().serialize(plate);
        std::unique_ptr<dvr::Event> const readPlate = dvr::Event::parse(plateXml.data(), static_cast<unsigned>(plateXml.size()), nullptr);
        REQUIRE CHECK(readPlate != nullptr);
        // The statement holds time, plate, confidence, the four corners and the camera, so
        // comparing two statements compares all of these at once.
        CHECK_EQUAL(plate.generateQuery().getUTF8(), dynamic_cast<dvr::PlateEvent const&>(*readPlate).generateQuery().getUTF8());

        // Members the text lacks keep the fresh event's values.
        std::string partial = xml;
        std::size_t const extra = partial.find("<string name=\"extratext\"");
        // The 9 is the length of "</string>", so the cut runs from the opening tag to the end of
        // the closing one and the rest stays well formed.
        partial.erase(extra, partial.find("</string>", extra) + 9 - extra);
        std::unique_ptr<dvr::Event> const lacking = dvr::Event::parse(partial.data(), static_cast<unsigned>(partial.size()), nullptr);
        REQUIRE CHECK(lacking != nullptr);
        CHECK(dynamic_cast<dvr::PlainTextEvent const&>(*lacking).getExtraText().empty());

        std::string unknown = "<TextEvent><int name=\"time\">5</int></TextEvent>";
        // Reset before each parse, so a name left by the call before cannot satisfy the check.
        typeName = boost::none;
        CHECK(dvr::Event::parse(unknown.data(), static_cast<unsigned>(unknown.size()), &typeName) == nullptr);
        // The kind cannot be built, yet its name is still handed out, so a caller can tell an
        // unknown kind from a text that is no event.
        CHECK(typeName && *typeName == dvr::US("TextEvent"));
        typeName = boost::none;
        // The 15 bytes are the whole literal, a tag that is never closed; here not even a type
        // name comes back.
        CHECK(dvr::Event::parse("<PlainTextEvent", 15, &typeName) == nullptr);
        CHECK(!typeName);
    }

    TEST(LegacyNotificationsLeaveTheIdentityOut)
    {
        dvr::Installed<dvr::EventServices, FakeEventServices> services;
        // With this switch on, the identity is missing from the member list and therefore from the
        // written XML too.
        services.legacy = true;
        dvr::IOEvent const legacy;
        CHECK_EQUAL("color_blue color_green color_red iotype link port sourceSerial text time", memberNames(legacy));
        CHECK(dvr::XMLSerializer().serialize(legacy).find("uuid") == std::string::npos);
        services.legacy = false;
        // A new event is made after the switch is turned off, so the check holds whether the
        // setting is read when the event is built or when its members are listed.
        CHECK(dvr::IOEvent().getSerializableMembers().count(dvr::US("uuid")) == 1);
    }

    // The "event" console lines of each kind.
    TEST(EventLinesPostEvents)
    {
        dvr::Installed<dvr::EventServices, FakeEventServices> services;
        // The clock stands still, so the time of each posted event can be compared exactly.
        dvr::FixedClock const clock(dvrTime(1700000000, 400));
        struct Case {
            std::initializer_list<char const*> params;
            char const* posted; // type, link, text and colour as 0-255 values; null: nothing posted
        };
        // A colour is six hexadecimal digits, so 80ff00 gives 128,255,0; the five digits 00ff0
        // give black and the line is still posted. A missing text posts an empty one, which leaves
        // two blanks in the expected string. An unknown camera, device, media word or kind posts
        // nothing, and kinds are case-sensitive: "Text" is unknown.
        Case const cases[] = {
            {{"text", "0", "0", "ff0000", "Door_open"}, "text 0 Door_open 255,0,0"},
            {{"text", "0", "0", "ff0000"}, "text 0  255,0,0"},
            {{"text", "cam1", "x", "00ff0", "Hello"}, "text cam1 Hello 0,0,0"},
            {{"text", "", "x", "80ff00", "Hi"}, "text  Hi 128,255,0"},
            {{"media", "cam1", "motion", "333333", "Moved"}, "media cam1 Moved 51,51,51"},
            {{"media", "cam1", "motions", "333333", "Moved"}, nullptr},
            {{"media", "cam9", "motion", "333333", "Moved"}, nullptr},
            {{"io", "dio", "in", "000000", "Bell", "3"}, "io dio Bell 0,0,0"},
            {{"io", "nodevice", "in", "000000", "Bell", "3"}, nullptr},
            {{"plate", "cam1", "0", "333333", "ABC123"}, "plate cam1 ABC123 51,51,51"},
            {{"Text", "0", "0", "ff0000", "Door_open"}, nullptr},
            {{"alarm", "0", "0", "ff0000", "Door_open"}, nullptr},
        };
        for (Case const& c : cases) {
            EventCatcher catcher;
            dvr::Event::postEvent(line(c.params));
            // The first three parameters name the case; each line in the table has at least four.
            std::string const name = std::string(*c.params.begin()) + " " + *(c.params.begin() + 1) + " " +
                                     *(c.params.begin() + 2);
            if (c.posted == nullptr) {
                CHECK_CASE_EQUAL(name, 0u, catcher.events.size());
                continue;
            }
            REQUIRE CHECK_CASE_EQUAL(name, 1u, catcher.events.size());
            dvr::Event const& event = *catcher.events[0];
            UString text;
            // The text is reached in two ways: the textual kinds through TextEvent, the I/O event
            // through its own getText.
            if (auto const* const textual = dynamic_cast<dvr::TextEvent const*>(&event))
                text = textual->get();
            if (auto const* const io = dynamic_cast<dvr::IOEvent const*>(&event))
                text = io->getText();
            std::string seen = event.getType().getUTF8() + " " + event.getLink().getUTF8() + " " + text.getUTF8() + " ";
            for (int component = 0; component < 3; ++component)
                seen += (component == 0 ? "" : ",") +
                        std::to_string(static_cast<int>(event.getColor()[component] * 255 + 0.5f));
            CHECK_CASE_EQUAL(name, std::string(c.posted), seen);
            CHECK_CASE_EQUAL(name, 1700000000, event.getTime());
        }

        // The cases above stored rows through the same fake, so the list is emptied before the
        // rows of the next six lines are counted.
        services.rows.clear();
        EventCatcher catcher;
        dvr::Event::postEvent(line({"text", "0", "0", "ff0000", "Door_open"}));
        dvr::Event::postEvent(line({"media", "cam1", "motion", "333333", "Moved"}));
        dvr::Event::postEvent(line({"io", "dio", "out", "000000", "Bell", "3"}));
        // Neither word is refused: "both" is no direction and gives Undefined, and "abc" has no
        // digits and gives port 0. In the next line " -2x" gives -2, so the port is read up to the
        // first character that does not fit, unlike the member texts.
        dvr::Event::postEvent(line({"io", "dio", "both", "000000", "Bell", "abc"}));
        dvr::Event::postEvent(line({"io", "dio", "in", "000000", "Bell", " -2x"}));
        dvr::Event::postEvent(line({"plate", "cam1", "0", "333333", "ABC123"}));
        // Later checks index the list directly, so a wrong count has to stop the test here.
        REQUIRE CHECK_EQUAL(6u, catcher.events.size());
        auto const& text = dynamic_cast<dvr::PlainTextEvent const&>(*catcher.events[0]);
        CHECK(text.getExtraText().empty());
        auto const& media = dynamic_cast<dvr::MediaEvent const&>(*catcher.events[1]);
        CHECK_EQUAL(64u, media.getImage().getWidth());
        auto const& out = dynamic_cast<dvr::IOEvent const&>(*catcher.events[2]);
        CHECK(out.getIOType() == dvr::IOEventType::Output);
        CHECK_EQUAL(3, out.getPort());
        auto const& undefined = dynamic_cast<dvr::IOEvent const&>(*catcher.events[3]);
        CHECK(undefined.getIOType() == dvr::IOEventType::Undefined);
        CHECK_EQUAL(0, undefined.getPort());
        CHECK_EQUAL(-2, dynamic_cast<dvr::IOEvent const&>(*catcher.events[4]).getPort());
        auto const& plate = dynamic_cast<dvr::PlateEvent const&>(*catcher.events[5]);
        // The line carries neither confidence nor corners, so the event gets 100 and a rectangle
        // 100 wide and 10 high, listed from (0, 0) round to (0, 10). Corners are counted from 1.
        CHECK_EQUAL(100, plate.getConfidence());
        CHECK_EQUAL("cam1", plate.getCameraName().getUTF8());
        CHECK(plate.getCoord(1) == (math::Point{0, 0}));
        CHECK(plate.getCoord(2) == (math::Point{100, 0}));
        CHECK(plate.getCoord(3) == (math::Point{100, 10}));
        CHECK(plate.getCoord(4) == (math::Point{0, 10}));

        // The recording index keeps a row of each text kind that happened here: text, media and
        // plate, not the I/O events; a forwarded one keeps none.
        CHECK_EQUAL(3u, services.rows.size());
        auto* const forwarded = new dvr::PlainTextEvent(6, dvr::US("far"), UString());
        // One more than this host's number is a foreign serial whatever that number is.
        forwarded->setSourceSerial(dvr::LocalHost::getNumber() + 1);
        dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(forwarded));
        REQUIRE CHECK_EQUAL(3u, services.rows.size());
        // Only the end of the row is compared, which leaves the time out; the link "0" is kept as
        // it was given in the line.
        CHECK(services.rows[0].ends_with("|Door_open||0"));
        CHECK(services.rows[1].ends_with("|Moved||cam1"));
        CHECK(services.rows[2].ends_with("|ABC123||cam1"));
    }

    // Texts are quoted once, with every single quote doubled; an empty camera is NULL.
    TEST(StoredStatementsQuoteTheirTexts)
    {
        struct Case {
            char const* text;
            char const* link;
            char const* statement;
        };
        // The link goes into the extradata column, while the extra text does not appear in the
        // statement. Quotes already doubled are doubled again, a''b becoming a''''b, so the stored
        // value equals the given one. "%s" stays as it is, and the link with a closing quote and
        // bracket remains inside its literal.
        Case const cases[] = {
            {"Door open", "cam1", "INSERT INTO TextEvent(time, type, data, extradata) VALUES (12345678, 0, 'Door open', 'cam1')"},
            {"it's", "a''b", "INSERT INTO TextEvent(time, type, data, extradata) VALUES (12345678, 0, 'it''s', 'a''''b')"},
            {"", "", "INSERT INTO TextEvent(time, type, data, extradata) VALUES (12345678, 0, '', '')"},
            {"Tür %s", "x');DROP TABLE TextEvent;--",
             "INSERT INTO TextEvent(time, type, data, extradata) VALUES (12345678, 0, 'Tür %s', 'x'');DROP TABLE "
             "TextEvent;--')"},
        };
        for (Case const& c : cases) {
            dvr::PlainTextEvent const event(12345678, UString::fromUTF8(c.text), dvr::US("extra"),
                                            UString::fromUTF8(c.link));
            CHECK_CASE_EQUAL(c.text, std::string(c.statement), event.generateQuery().getUTF8());
        }
        // The picture is empty here, because the statement takes only the text and the camera from
        // a media event.
        dvr::MediaEvent media(12345678, dvr::US("cam'1"), dvrImage());
        media.setText(dvr::US("Motion"));
        CHECK_EQUAL("INSERT INTO TextEvent(time, type, data, extradata) VALUES (12345678, 0, 'Motion', 'cam''1')",
                    media.generateQuery().getUTF8());

        struct PlateCase {
            char const* plate;
            char const* camera;
            char const* values;
        };
        // The corners are written as x, y pairs in order, from 10, 10 to 100, 100. An empty camera
        // becomes NULL without quotes, whereas an empty link of a text event above is stored as
        // ''.
        PlateCase const plates[] = {
            {"ABC123", "gate", "12345678, 0, 'ABC123', 90, 10, 10, 10, 100, 50, 100, 100, 100, 'gate')"},
            {"ABC123", "", "12345678, 0, 'ABC123', 90, 10, 10, 10, 100, 50, 100, 100, 100, NULL)"},
            {"O'NE", "it''s", "12345678, 0, 'O''NE', 90, 10, 10, 10, 100, 50, 100, 100, 100, 'it''''s')"},
        };
        for (PlateCase const& c : plates) {
            dvr::PlateEvent const plate(12345678, UString::fromUTF8(c.plate), 90, UString::fromUTF8(c.camera), {10, 10},
                                        {10, 100}, {50, 100}, {100, 100});
            CHECK_CASE_EQUAL(c.plate, "INSERT INTO PlateEvent (time, type, plate, confidence, coord1X, coord1Y, coord2X, "
                                      "coord2Y, coord3X, coord3Y, coord4X, coord4Y, camera) VALUES (" +
                                          std::string(c.values),
                             plate.generateQuery().getUTF8());
        }
    }

    TEST(PlateEventValues)
    {
        dvr::PlateEvent const plate(12345678, dvr::US("ABC123"), 90, dvr::US("gate"), {10, 10}, {10, 100}, {50, 100},
                                    {100, 100});
        CHECK_EQUAL(12345678, plate.getTime());
        CHECK_EQUAL("ABC123", plate.get().getUTF8());
        CHECK_EQUAL(90, plate.getConfidence());
        CHECK_EQUAL("gate", plate.getLink().getUTF8());
        CHECK(plate.getCoord(1) == (math::Point{10, 10}));
        CHECK(plate.getCoord(4) == (math::Point{100, 100}));
        // Valid corners are 1 to 4. The values 0 and 5 lie just outside on either side, and 100 is
        // far beyond; all three throw.
        for (unsigned index : {0u, 5u, 100u})
            CHECK_THROW(plate.getCoord(index), std::out_of_range);
        CHECK_EQUAL("plate", plate.getType().getUTF8());
        CHECK_EQUAL("PlateEvent", plate.getTypeName().getUTF8());
        // The corners appear as x1 to x4 and then y1 to y4, because members are listed by name and
        // not in pairs.
        CHECK_EQUAL("camName color_blue color_green color_red confidence link plate sourceSerial time uuid x1 x2 x3 x4 "
                    "y1 y2 y3 y4",
                    memberNames(plate));

        dvr::PlateEvent const fresh;
        CHECK(fresh.get().empty());
        CHECK_EQUAL(0, fresh.getConfidence());
        // A fresh event has its corners at -1, which sets them apart from a real corner at (0, 0).
        for (unsigned index = 1; index <= 4; ++index)
            CHECK(fresh.getCoord(index) == (math::Point{-1, -1}));
        dvr::PlateEvent const copy(plate);
        // The statement leaves the identity out, so original and copy can be compared through it.
        CHECK_EQUAL(plate.generateQuery().getUTF8(), copy.generateQuery().getUTF8());
    }

    // Pictures are halved until they fit in 256 x 256; one without pixels gives none.
    TEST(MediaEventPicturesFitInTheirBox)
    {
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const settings;
        struct Case {
            unsigned width, height, keptWidth, keptHeight;
        };
        // Traced: 1280x720 goes over 640x360 and 320x180 to 160x90; 640x480 passes 320x240, still
        // too wide, and ends at 160x120; 256x256 fits already and is untouched. A kept size of 0
        // marks the scaled cases: 257 is odd, and 1030 halves once to 515, which is odd too.
        Case const cases[] = {{1280, 720, 160, 90}, {640, 480, 160, 120}, {256, 256, 256, 256}, {257, 100, 0, 0}, {1030, 20, 0, 0}};
        for (Case const& c : cases) {
            dvrImage picture(c.width, c.height, dvr::PixelFormat::RGB24, std::nullopt, 1);
            // The rows are written one at a time because the line size may exceed width * 3 bytes.
            for (unsigned row = 0; row < c.height; ++row)
                std::memset(const_cast<std::uint8_t*>(picture.getPlane(0)) + row * picture.getLinesize(0), 60,
                            c.width * 3);
            dvr::MediaEvent const event(1, dvr::US("cam"), picture);
            dvrImage const kept = event.getImage();
            std::string const name = std::to_string(c.width) + "x" + std::to_string(c.height);
            // A side that halving cannot reach (no multiple of 4) is scaled into the box.
            if (c.keptWidth == 0) {
                // The wide side must fill the box exactly; the height is only held to the limit,
                // so the test does not fix how it is rounded.
                CHECK_CASE(name, kept.isOk() && kept.getWidth() == 256 && kept.getHeight() <= 256);
                continue;
            }
            CHECK_CASE_EQUAL(name, c.keptWidth, kept.getWidth());
            CHECK_CASE_EQUAL(name, c.keptHeight, kept.getHeight());
            // The copy must carry the reduced picture as well.
            dvr::MediaEvent const copy(event);
            CHECK_CASE_EQUAL(name, c.keptWidth, copy.getImage().getWidth());
        }
        // A missing picture does not spoil the event: time, link and colour stay readable, and
        // only the image reports that it is not usable.
        dvr::MediaEvent empty(12345678, dvr::US("cam"), dvrImage());
        empty.setColor(0.7f, 0.2f, 1.0f);
        CHECK_EQUAL(12345678, empty.getTime());
        CHECK_EQUAL("cam", empty.getLink().getUTF8());
        CHECK(empty.get().empty());
        CHECK(!empty.getImage().isOk());
        CHECK_CLOSE(0.2f, empty.getColor()[1], 1e-6f);
        CHECK_EQUAL("media", empty.getType().getUTF8());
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
        // Each event starts as input, so a refused text shows "input" afterwards and "output "
        // would be noticed if its trailing blank were accepted. Matching is case-sensitive:
        // "Output" is taken as a word but gives undefined, just like "sideways".
        Case const cases[] = {{"output", true, "output"},    {"input", true, "input"},
                              {"Output", true, "undefined"}, {"sideways", true, "undefined"},
                              {"", false, "input"},          {"   ", false, "input"},
                              {"output ", false, "input"}};
        for (Case const& c : cases) {
            dvr::IOEvent event(5, dvr::US("dio"), dvr::IOEventType::Input, 2);
            // The member is reached through the event and writes into it, so it is used only while
            // the event of this pass exists.
            dvr::Serializable* const member = event.getSerializableMembers().at(dvr::US("iotype"));
            CHECK_CASE_EQUAL(c.text, c.taken, member->setValue(dvr::UString::fromUTF8(c.text)));
            CHECK_CASE_EQUAL(c.text, std::string(c.after), member->getValueString().getUTF8());
            CHECK_CASE_EQUAL(c.text, std::string("IOEventType"), member->getTypeName().getUTF8());
        }
        dvr::IOEvent const fresh;
        CHECK(fresh.getIOType() == dvr::IOEventType::Undefined);
        // A fresh event has port -1, which differs from the 0 that a console line without digits
        // gives.
        CHECK_EQUAL(-1, fresh.getPort());
        CHECK_EQUAL("IOEvent", fresh.getTypeName().getUTF8());
        CHECK_EQUAL("io", fresh.getType().getUTF8());
    }
}
