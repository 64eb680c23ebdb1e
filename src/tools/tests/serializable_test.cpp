// Tests of serialisable objects: the XML form written and read back, models, copying values into
// real objects, and the serializer's current model.
#include "tools/serializable.h"
#include "tools/serializable_object_model.h"
#include "tools/xml_serializer.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "text/uuid.h"

#include <UnitTest++/UnitTestPP.h>
#include <boost/optional.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <string>

using dvr::Serializable;
using dvr::SerializableObjectModel;
using dvr::UString;
using dvr::XMLSerializer;

namespace {

class SerializablePoint : public Serializable {
public:
    SerializablePoint()
    {
        registerGenericMember("x", x);
        registerGenericMember("y", y);
    }
    UString getTypeName() const override { return "SerializablePoint"; }

    int x = 0;
    int y = 0;
};

class SerializableVector : public Serializable {
public:
    SerializableVector()
    {
        registerSerializableMember("p1", p1);
        registerSerializableMember("p2", p2);
    }
    UString getTypeName() const override { return "SerializableVector"; }

    SerializablePoint p1;
    SerializablePoint p2;
};

// The same vector with a text member more.
class NamedVector : public SerializableVector {
public:
    NamedVector() { registerGenericMember("name", name); }

    UString name;
};

// A leaf of each basic kind.
class Values : public Serializable {
public:
    Values()
    {
        registerGenericMember("text", text);
        registerGenericMember("bytes", bytes);
        registerGenericMember("number", number);
        registerGenericMember("big", big);
        registerGenericMember("ratio", ratio);
        registerGenericMember("id", id);
    }
    UString getTypeName() const override { return "Values"; }

    UString text;
    std::string bytes;
    int number = 0;
    long long big = 0;
    float ratio = 0;
    dvr::UUID id;
};

// The vector of points (1, 2) and (3, 4).
void setPoints(SerializableVector& vector)
{
    vector.p1.x = 1;
    vector.p1.y = 2;
    vector.p2.x = 3;
    vector.p2.y = 4;
}

std::string golden(std::string const& name)
{
    return dvr::testing::TempFolder::read(std::string(VORELT_TOOLS_TEST_DATA) + "/" + name);
}

bool parse(XMLSerializer& serializer, std::string const& text)
{
    return serializer.parse(text.data(), static_cast<unsigned>(text.size()));
}

Serializable const* member(Serializable const& object, UString const& name)
{
    auto const& members = object.getSerializableMembers();
    auto const entry = members.find(name);
    return entry == members.end() ? nullptr : entry->second;
}

} // namespace

SUITE(Serializable)
{
    TEST(VectorIsWrittenParsedAndCopiedIntoAFreshObject)
    {
        SerializableVector written;
        setPoints(written);
        XMLSerializer serializer;
        std::string const text = serializer.serialize(written);
        CHECK_EQUAL(golden("serializable_vector.expected"), text);

        XMLSerializer reader;
        CHECK(parse(reader, text));
        SerializableObjectModel const* model = reader.getModel();
        CHECK(model != nullptr);
        if (model == nullptr)
            return;
        CHECK_EQUAL(UString("SerializableVector"), model->getTypeName());
        CHECK(!model->hasValue());

        SerializableVector fresh;
        fresh.copyValues(*model);
        CHECK_EQUAL(1, fresh.p1.x);
        CHECK_EQUAL(2, fresh.p1.y);
        CHECK_EQUAL(3, fresh.p2.x);
        CHECK_EQUAL(4, fresh.p2.y);
        CHECK_EQUAL(2u, fresh.getSerializableMembers().size());
        CHECK_EQUAL(4, written.p2.y);
        CHECK_EQUAL(text, serializer.serialize(fresh));
    }

    TEST(LeafValuesRoundTripThroughXml)
    {
        Values values;
        values.text = "<a & \"b\"> 'ä' ]]>";
        values.bytes = "tab\there";
        values.number = -17;
        values.big = 1LL << 40;
        values.ratio = 0.125f;
        XMLSerializer serializer;
        std::string const text = serializer.serialize(values);
        CHECK(text.find("<float name=\"ratio\">0.125</float>") != std::string::npos);
        CHECK(text.find("<uuid name=\"id\">" + boost::uuids::to_string(values.id) + "</uuid>") != std::string::npos);

        XMLSerializer reader;
        CHECK(parse(reader, text));
        Values back;
        if (reader.getModel())
            back.copyValues(*reader.getModel());
        CHECK_EQUAL(values.text, back.text);
        CHECK_EQUAL(values.bytes, back.bytes);
        CHECK_EQUAL(-17, back.number);
        CHECK_EQUAL(1LL << 40, back.big);
        CHECK_EQUAL(0.125f, back.ratio);
        CHECK(values.id == back.id);
    }

    TEST(TextValuesKeepTheirLeadingBlanks)
    {
        // The loader hands such texts over in pieces (before an entity or a line end); the first piece
        // being all blanks must not be lost.
        char const* const texts[] = {" <a", "  x\ny", "\t&b", "   ", " \n", "\n\nx"};
        for (char const* text : texts) {
            Values values;
            values.text = UString::fromUTF8(text);
            XMLSerializer serializer;
            XMLSerializer reader;
            CHECK(parse(reader, serializer.serialize(values)));
            Values back;
            if (reader.getModel())
                back.copyValues(*reader.getModel());
            if (back.text != values.text)
                CHECK_EQUAL(std::string(text), back.text.getUTF8());
        }
    }

    // A value beside members (text another recorder may send) reads back the same once written: the
    // writer's line end and indentation behind it are not taken into the value.
    TEST(AValueBesideMembersReadsBackTheSame)
    {
        // A line end right before a member reads as layout, whoever wrote it.
        std::pair<char const*, char const*> const cases[] = {
            {"gate", "gate"}, {"gate  ", "gate  "}, {"gate\n", "gate"}};
        for (auto const& [value, expected] : cases) {
            XMLSerializer reader;
            REQUIRE CHECK(parse(reader, std::string("<string name=\"camName\">") + value +
                                            "<string name=\"plate\">AB1</string></string>"));
            REQUIRE CHECK(reader.getModel() != nullptr);
            CHECK_CASE_EQUAL(value, std::string(expected), reader.getModel()->getValueString().getUTF8());
            XMLSerializer writer;
            XMLSerializer again;
            REQUIRE CHECK(parse(again, writer.serialize(*reader.getModel())));
            REQUIRE CHECK(again.getModel() != nullptr);
            CHECK_CASE_EQUAL(value, std::string(expected), again.getModel()->getValueString().getUTF8());
            Serializable const* plate = member(*again.getModel(), "plate");
            CHECK_CASE(value, plate != nullptr && plate->getValueString() == UString("AB1"));
        }
    }

    TEST(ExtraMemberIsAddedOnlyToTheReceiver)
    {
        NamedVector named;
        named.p1.x = 7;
        named.name = "v2";
        SerializableVector plain;
        plain.copyValues(named);
        CHECK_EQUAL(7, plain.p1.x);
        Serializable const* added = member(plain, "name");
        CHECK(added != nullptr);
        if (added)
            CHECK_EQUAL(UString("v2"), added->getValueString());
        XMLSerializer serializer;
        CHECK(serializer.serialize(plain).find("<string name=\"name\">v2</string>") != std::string::npos);

        NamedVector receiver;
        receiver.name = "keep";
        SerializableVector source;
        setPoints(source);
        receiver.copyValues(source);
        CHECK_EQUAL(UString("keep"), receiver.name);
        CHECK_EQUAL(4, receiver.p2.y);
        CHECK_EQUAL(3u, receiver.getSerializableMembers().size());
    }

    TEST(ValuesThatDoNotParseLeaveTheirFields)
    {
        struct Case {
            char const* name;
            char const* xml;
        };
        Case const cases[] = {
            {"not a number", "<V><int name=\"x\">seven</int><int name=\"y\">5</int></V>"},
            {"empty element", "<V><int name=\"x\"/><int name=\"y\">5</int></V>"},
            {"empty text", "<V><int name=\"x\"></int><int name=\"y\">5</int></V>"},
            {"white space only", "<V><int name=\"x\">  \n </int><int name=\"y\">5</int></V>"},
            {"cdata only", "<V><int name=\"x\"><![CDATA[9]]></int><int name=\"y\">5</int></V>"},
        };
        for (Case const& c : cases) {
            XMLSerializer reader;
            CHECK_CASE(c.name, parse(reader, c.xml));
            SerializablePoint point;
            point.x = 42;
            if (reader.getModel())
                point.copyValues(*reader.getModel());
            CHECK_CASE_EQUAL(c.name, 42, point.x);
            CHECK_CASE_EQUAL(c.name, 5, point.y);
        }
    }

    TEST(EmptyLeafIsWrittenWithoutContentAndReadWithoutValue)
    {
        NamedVector named;
        XMLSerializer serializer;
        std::string const text = serializer.serialize(named);
        CHECK(text.find("<string name=\"name\"/>") != std::string::npos ||
              text.find("<string name=\"name\"></string>") != std::string::npos);
        XMLSerializer reader;
        CHECK(parse(reader, text));
        Serializable const* leaf = reader.getModel() ? member(*reader.getModel(), "name") : nullptr;
        CHECK(leaf != nullptr && !leaf->hasValue());
        NamedVector receiver;
        receiver.name = "kept";
        if (reader.getModel())
            receiver.copyValues(*reader.getModel());
        CHECK_EQUAL(UString("kept"), receiver.name);
    }

    TEST(ReadingDropsUnnamedChildrenAndKeepsTheLastOfAName)
    {
        XMLSerializer reader;
        CHECK(parse(reader, "<?xml version=\"1.0\"?>\n<!-- note --><V>text<!-- c -->"
                            "<int name=\"x\">1</int><int>2<int name=\"y\">3</int></int>"
                            "<int name=\"x\">4</int><string name=\"\">e</string></V>"));
        SerializableObjectModel const* model = reader.getModel();
        CHECK(model != nullptr);
        if (!model)
            return;
        UString value;
        CHECK(model->getValueString(value));
        CHECK_EQUAL(UString("text"), value);
        CHECK_EQUAL(2u, model->getSerializableMembers().size());
        Serializable const* x = member(*model, "x");
        CHECK(x && x->getValueString() == UString("4"));
        CHECK(member(*model, "y") == nullptr);
        CHECK(member(*model, "") != nullptr);
    }

    TEST(ParseFailuresKeepThePreviousModel)
    {
        XMLSerializer reader;
        CHECK(parse(reader, "<A/>"));
        std::string const invalidUtf8 = "<A>\xE4</A>";
        char const* const failures[] = {"", "not xml", "<A><B></A>", "<A", invalidUtf8.c_str()};
        for (char const* text : failures) {
            CHECK_CASE(text, !reader.parse(text, 0));
            CHECK_CASE(text, reader.getModel() && reader.getModel()->getTypeName() == UString("A"));
        }
    }

    TEST(ParseLengthAndZeroBytes)
    {
        XMLSerializer reader;
        char const text[] = "<B>1</B>\0garbage";
        CHECK(reader.parse(text, 0));
        CHECK(reader.parse(text, sizeof text - 1));
        CHECK(!reader.parse(text, 5));
        CHECK(reader.getModel() && reader.getModel()->getValueString() == UString("1"));
    }

    TEST(SnapshotsAndSerializerCopiesAreIndependent)
    {
        SerializableVector vector;
        setPoints(vector);
        SerializableObjectModel const snapshot(vector);
        vector.p1.x = 99;
        CHECK_EQUAL(UString("1"), member(*member(snapshot, "p1"), "x")->getValueString());

        XMLSerializer serializer;
        serializer.serialize(vector);
        XMLSerializer copy(serializer);
        CHECK(copy.getModel() != nullptr && copy.getModel() != serializer.getModel());
        SerializableVector other;
        serializer.serialize(other);
        CHECK_EQUAL(UString("99"), member(*member(*copy.getModel(), "p1"), "x")->getValueString());
        CHECK(XMLSerializer(XMLSerializer()).getModel() == nullptr);
    }

    TEST(ModelsCarryWhatTheyAreGiven)
    {
        SerializableObjectModel const leaf("int", UString("5"));
        UString value;
        CHECK(leaf.getValueString(value));
        CHECK_EQUAL(UString("5"), value);
        SerializableObjectModel const container("C", boost::none);
        CHECK(!container.getValueString(value));
        CHECK(value.empty());

        // Copying into a model adds the members it lacks; each is destroyed once with the model.
        SerializableObjectModel receiver("C", boost::none);
        SerializableVector source;
        receiver.copyValues(source);
        CHECK_EQUAL(2u, receiver.getSerializableMembers().size());
    }

    TEST(RegisteringANameAgainReplacesTheMember)
    {
        SerializablePoint point;
        int other = 8;
        point.registerGenericMember("x", other);
        CHECK_EQUAL(UString("8"), member(point, "x")->getValueString());
        CHECK_EQUAL(2u, point.getSerializableMembers().size());
    }
}
