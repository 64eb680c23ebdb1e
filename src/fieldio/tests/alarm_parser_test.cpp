// The Designa alarm-text parser: checksums, the two record layouts with the sample records, framing
// across any split of the bytes, garbage, unfinished and endless records, and camera links.
#include "fieldio/alarm_parser_designa.h"

#include "core/tests/core_device_fixture.h"
#include "rules/event.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

// In both layouts the fourth field carries the camera number: T00131 here means 131, and 00005 in
// the other sample means 5. The neighbouring C00132 is not used for the link, so the number 131
// tells the two fields apart.
std::string const sample1 = "S00001;Y03;C00132;T00131;D-01;N000104;P0005300;Q-0000001;I9062042;F2018-08-29 "
                            "11:29:16.48850;E2018-08-29 11:29:06;K-1;L1;M-1;JPM010016190000248917                    ;";
std::string const sample2 =
    "00017;01;00006;00005;01;000191;0000000;0000000;423805;2006-08-28 14:09:06.78125;2006-08-28 "
    "14:09:06;-1;-1;0;PM050010420000000496;";

// STX, the payload, ETX and the checksum character (computed, unless given).
std::string frame(std::string const& payload, int checksum = -1)
{
    // The checksum covers the STX and ETX as well, so an empty payload starts and ends at 2 XOR 3
    // = 1, whose character is 1 + 32 = 0x21.
    unsigned char x = 0x02 ^ 0x03;
    for (char c : payload)
        x ^= static_cast<unsigned char>(c);
    // Any value from 0 up replaces the computed character; only a negative one asks for the
    // computation.
    char const sum =
        checksum >= 0 ? static_cast<char>(checksum) : static_cast<char>(dvr::AlarmParser_Designa::checksumCharacter(x));
    // The sum has to be added to a std::string. Grouped as "\x03" + sum it would be pointer
    // arithmetic on the literal.
    return "\x02" + payload + "\x03" + sum;
}

// Plain copies of what an event says, so the checks need no live event. The flag media tells a
// MediaEvent from a bare TextEvent, and link stays empty for the latter.
struct Received {
    std::string text;
    std::string link;
    bool media = false;
};

// A parser and its buffer, fed piece by piece.
class Feeder {
public:
    // The core may be null: records are still parsed, but no camera can be looked up.
    explicit Feeder(dvrCore* core) : parser(core) {}

    // Appends the bytes, then lets the parser take what it can. What parse leaves in the buffer is
    // the start of an unfinished record and is continued by the next call, so one Feeder stands
    // for one connection.
    std::vector<Received> feed(std::string const& bytes)
    {
        buffer.append(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
        std::vector<Received> received;
        for (dvrSharedObject<dvr::TextEvent> const& event : parser.parse(buffer))
            received.push_back({event->get().getUTF8(), event->getLink().getUTF8(),
                                dynamic_cast<dvr::MediaEvent const*>(&*event) != nullptr});
        return received;
    }
    std::string left() const
    {
        // The size is passed explicitly because the bytes may hold NULs and need not end with one.
        return std::string(reinterpret_cast<char const*>(buffer.getBuffer()), buffer.getSize());
    }

    dvr::AlarmParser_Designa parser;
    dvrDynamicBuffer<unsigned char> buffer{1024};
};

// One board with two cameras whose "number" settings match the fourth fields of the two samples.
// The parser finds a camera by that setting, while the event's link holds the camera's name.
struct CamerasFixture : device_fixture::CoreFixture {
    CamerasFixture()
    {
        board = makeDevice("board");
        camera131 = makeCamera(board, 0, "cam131");
        camera5 = makeCamera(board, 1, "cam5");
        camera131->getSettingSet()->setIn(dvr::US("number"), 131);
        camera5->getSettingSet()->setIn(dvr::US("number"), 5);
    }
    std::string name131() const { return camera131->getName().getUTF8(); }
    std::string name5() const { return camera5->getName().getUTF8(); }

    dvrSharedObject<dvrDevice> board;
    dvrSharedObject<dvrCamera> camera131;
    dvrSharedObject<dvrCamera> camera5;
};

} // namespace

SUITE(DesignaParser)
{
    TEST(TheChecksumCharacterHasTwoCases)
    {
        // For "abc" the letters XOR to 0x60, the STX and ETX turn that into 0x61, and adding 32
        // gives 0x81.
        struct Case {
            char const* name;
            std::string payload;
            unsigned char expected;
        } const cases[] = {
            {"abc", "abc", 0x81},
            {"empty", "", 0x21},
            {"first sample", sample1, 'r'},
            {"second sample", sample2, ']'},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, static_cast<int>(c.expected), static_cast<unsigned char>(frame(c.payload).back()));
        // Up to 199 the character is the XOR plus 32, from 200 on it is the XOR minus 168: 199
        // gives 231, 200 gives 32 and 255 gives 87. ASCII payloads XOR to less than 128 and never
        // reach the second case, so it is called directly here.
        CHECK_EQUAL(231, dvr::AlarmParser_Designa::checksumCharacter(199));
        CHECK_EQUAL(32, dvr::AlarmParser_Designa::checksumCharacter(200));
        CHECK_EQUAL(87, dvr::AlarmParser_Designa::checksumCharacter(255));
    }

    TEST_FIXTURE(CamerasFixture, SampleRecordsBecomeMediaEventsOfTheirCamerasAtEverySplit)
    {
        // The NUL after each record belongs to no record and must be swallowed, both between
        // records and at the end.
        std::string const bytes = frame(sample1) + std::string(1, '\0') + frame(sample2) + std::string(1, '\0');
        // Both ends are included, so one of the two calls may bring no bytes at all. The splits
        // also fall between the ETX and its checksum character, where the record must wait.
        for (std::size_t split = 0; split <= bytes.size(); ++split) {
            Feeder feeder(&core);
            std::vector<Received> received = feeder.feed(bytes.substr(0, split));
            std::vector<Received> const rest = feeder.feed(bytes.substr(split));
            received.insert(received.end(), rest.begin(), rest.end());
            std::string const name = "split at " + std::to_string(split);
            // The lines below index both records, so a wrong count has to end the test here.
            REQUIRE CHECK_CASE_EQUAL(name, 2u, received.size());
            CHECK_CASE_EQUAL(name, sample1, received[0].text);
            CHECK_CASE_EQUAL(name, name131(), received[0].link);
            CHECK_CASE(name, received[0].media);
            CHECK_CASE_EQUAL(name, sample2, received[1].text);
            CHECK_CASE_EQUAL(name, name5(), received[1].link);
            CHECK_CASE_EQUAL(name, std::string(), feeder.left());
        }
        // One byte at a time.
        Feeder feeder(&core);
        std::size_t events = 0;
        for (char c : bytes)
            events += feeder.feed(std::string(1, c)).size();
        CHECK_EQUAL(2u, events);
    }

    TEST_FIXTURE(CamerasFixture, WhatIsLeftInTheBufferBetweenCalls)
    {
        std::string const first = frame(sample1) + std::string(1, '\0');
        std::string const second = frame(sample2) + std::string(1, '\0');
        Feeder feeder(&core);
        // The ten digits before the STX are dropped at once, although no record is complete yet;
        // only the 30 bytes from the STX on stay.
        CHECK(feeder.feed("0123456789" + first.substr(0, 30)).empty());
        CHECK_EQUAL(first.substr(0, 30), feeder.left());
        // One call both finishes the first record and keeps the 20 bytes that begin the second.
        CHECK_EQUAL(1u, feeder.feed(first.substr(30) + second.substr(0, 20)).size());
        CHECK_EQUAL(second.substr(0, 20), feeder.left());
        CHECK_EQUAL(1u, feeder.feed(second.substr(20) + "trailing garbage").size());
        CHECK_EQUAL(std::string(), feeder.left());

        // A new STX drops the unfinished record.
        std::vector<Received> const received = feeder.feed(first.substr(0, 30) + second);
        REQUIRE CHECK_EQUAL(1u, received.size());
        CHECK_EQUAL(sample2, received[0].text);
        CHECK_EQUAL(std::string(), feeder.left());

        // The end of a packet drops the unfinished record; the next packet is read from its start.
        CHECK(feeder.feed(first.substr(0, 50)).empty());
        feeder.parser.onPacketEnd(feeder.buffer);
        // This is the check that proves the drop. The record fed next would come through anyway,
        // since its own STX discards an unfinished one.
        CHECK_EQUAL(0u, feeder.buffer.getSize());
        CHECK_EQUAL(1u, feeder.feed(second).size());
    }

    TEST_FIXTURE(CamerasFixture, RecordsThatAreNotValidGiveNothing)
    {
        // The variants below are framed with a matching checksum, so it is the field contents that
        // decide. Each keeps the sample up to the field in question and replaces the rest.
        std::string const m64 = "M" + std::string(64, 'x');
        std::string const j70 = "J" + std::string(70, 'y');
        std::string const withM64 = sample1.substr(0, sample1.find("M-1")) + m64 + ";JPM01;";
        std::string const withEmptyM = sample1.substr(0, sample1.find("M-1")) + "M;JPM01;";
        std::string const withEmptyJ = sample1.substr(0, sample1.find("J")) + "J;";
        std::string const withJ70 = sample1.substr(0, sample1.find("J")) + j70 + ";";
        std::string const high = sample1.substr(0, sample1.size() - 3) + "\xe4;";
        // The wrong checksum 0x12 is below 32, the smallest character the computation can give, so
        // it cannot match by chance.
        struct Case {
            char const* name;
            std::string bytes;
            std::size_t events;
        } const cases[] = {
            {"wrong checksum", frame(sample1, 0x12), 0},
            {"second with wrong checksum", frame(sample2, 0x12), 0},
            {"M of 64 characters", frame(withM64), 0},
            {"empty M", frame(withEmptyM), 0},
            {"empty J", frame(withEmptyJ), 0},
            {"J of 70 characters", frame(withJ70), 1},
            {"a byte above 0x7F", frame(high), 0},
            {"not a record", frame("S1;Y2;"), 0},
            {"no frame", sample1, 0},
        };
        for (Case const& c : cases) {
            Feeder feeder(&core);
            CHECK_CASE_EQUAL(c.name, c.events, feeder.feed(c.bytes).size());
            // A rejected record is consumed like a good one and does not block those behind it.
            CHECK_CASE_EQUAL(c.name, std::string(), feeder.left());
        }

        // A NUL in the payload ends the text there; the checksum covers every byte.
        Feeder feeder(&core);
        // The checksum is computed over the NUL and "tail" too; a parser that summed only the kept
        // text would reject this record.
        std::vector<Received> const cut = feeder.feed(frame(sample2 + std::string(1, '\0') + "tail"));
        REQUIRE CHECK_EQUAL(1u, cut.size());
        CHECK_EQUAL(sample2, cut[0].text);
    }

    TEST_FIXTURE(CamerasFixture, WithoutACameraOfTheNumberTheEventIsPlainText)
    {
        // No camera has the number 131 any more, so the lookup fails but the text must still be
        // reported.
        camera131->getSettingSet()->setIn(dvr::US("number"), 6);
        Feeder feeder(&core);
        std::vector<Received> const received = feeder.feed(frame(sample1));
        REQUIRE CHECK_EQUAL(1u, received.size());
        CHECK(!received[0].media);
        CHECK_EQUAL(sample1, received[0].text);
        CHECK_EQUAL(std::string(), received[0].link);
        // Without a core as well.
        Feeder coreless(nullptr);
        CHECK_EQUAL(1u, coreless.feed(frame(sample2)).size());
    }

    TEST(AnEndlessRecordIsDroppedAtItsBound)
    {
        Feeder feeder(nullptr);
        feeder.feed("\x02");
        std::string const chunk(1024, 'a');
        // Twenty chunks make 20480 bytes without an ETX.
        for (int i = 0; i < 20; ++i) {
            CHECK(feeder.feed(chunk).empty());
            // One chunk above the bound is allowed, as feed appends a chunk whole before parse
            // gets to see it.
            CHECK(feeder.buffer.getSize() <= dvr::AlarmParser_Designa::sc_maxRecordBytes + chunk.size());
        }
        // Whatever remains of the endless record is discarded at the new STX, so parsing recovers
        // without a reset.
        CHECK_EQUAL(1u, feeder.feed(frame(sample2)).size());
        CHECK_EQUAL(0u, feeder.buffer.getSize());
    }

    TEST(TheFillerListsNoneThenTheRegisteredParsers)
    {
        dvr::ChoiceList list;
        dvr::AlarmParser::TypeFiller::getInstance().fill(list);
        // Registering a further parser changes this count. The second of each pair is the value
        // stored in the device's "parser" setting.
        REQUIRE CHECK_EQUAL(2u, list.size());
        CHECK(list[0].first == dvr::US("None") && list[0].second.empty());
        CHECK(list[1].first == dvr::US("Designa") && list[1].second == dvr::US("designa"));
    }
}
