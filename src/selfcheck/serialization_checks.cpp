// Built-in check cases of serialisation: an object written as XML and read back, and values copied
// between objects whose sets of members differ.
#include "selfcheck/self_check_registry.h"
#include "tools/serializable.h"
#include "tools/xml_serializer.h"

#include <string>

namespace {

constexpr dvr::SelfCheckGroup kSerializationChecks{"tests/SerializationTest", 10};

// A point whose two fields the owning vector registers as the members "x" and "y".
class SerializablePoint : public dvr::Serializable {
public:
    SerializablePoint(int x, int y) : m_x(x), m_y(y) {}

    dvr::UString getTypeName() const override { return "SerializablePoint"; }

    int m_x;
    int m_y;
};

class SerializableVector : public dvr::Serializable {
public:
    SerializableVector(int x1, int y1, int x2, int y2) : m_p1(x1, y1), m_p2(x2, y2)
    {
        m_p1.registerGenericMember("x", m_p1.m_x);
        m_p1.registerGenericMember("y", m_p1.m_y);
        m_p2.registerGenericMember("x", m_p2.m_x);
        m_p2.registerGenericMember("y", m_p2.m_y);
        registerSerializableMember("p1", m_p1);
        registerSerializableMember("p2", m_p2);
    }

    dvr::UString getTypeName() const override { return "SerializableVector"; }

    SerializablePoint m_p1;
    SerializablePoint m_p2;
};

// A later form of the vector with one member more.
class SerializableVector_v2 : public SerializableVector {
public:
    SerializableVector_v2() : SerializableVector(5, 6, 7, 8) { registerGenericMember("name", m_name); }

    std::string m_name = "v2";
};

bool hasName(dvr::Serializable const& object)
{
    return object.getSerializableMembers().find("name") != object.getSerializableMembers().end();
}

} // namespace

DVR_SELF_CHECK(kSerializationChecks, TestSerializable)
{
    SerializableVector const source(1, 2, 3, 4);
    CHECK_EQUAL(1, source.m_p1.m_x);
    CHECK_EQUAL(2, source.m_p1.m_y);
    CHECK_EQUAL(3, source.m_p2.m_x);
    CHECK_EQUAL(4, source.m_p2.m_y);

    dvr::XMLSerializer writer;
    std::string const text = writer.serialize(source);

    dvr::XMLSerializer reader;
    SerializableVector copy(0, 0, 0, 0);
    if (reader.parse(text.c_str(), 0) && reader.getModel() != nullptr)
        copy.copyValues(*reader.getModel());
    CHECK_EQUAL(source.m_p1.m_x, copy.m_p1.m_x);
    CHECK_EQUAL(source.m_p1.m_y, copy.m_p1.m_y);
    CHECK_EQUAL(source.m_p2.m_x, copy.m_p2.m_x);
    CHECK_EQUAL(source.m_p2.m_y, copy.m_p2.m_y);
}

DVR_SELF_CHECK(kSerializationChecks, Test_incompatible_Serializable)
{
    SerializableVector v1(1, 2, 3, 4);
    SerializableVector_v2 v2;
    SerializableVector v3(1, 2, 3, 4);

    CHECK(!hasName(v1));
    CHECK_EQUAL(1, v1.m_p1.m_x);
    CHECK_EQUAL(2, v1.m_p1.m_y);
    CHECK_EQUAL(3, v1.m_p2.m_x);
    CHECK_EQUAL(4, v1.m_p2.m_y);
    CHECK_EQUAL(std::string("v2"), v2.m_name);
    CHECK_EQUAL(5, v2.m_p1.m_x);
    CHECK_EQUAL(6, v2.m_p1.m_y);
    CHECK_EQUAL(7, v2.m_p2.m_x);
    CHECK_EQUAL(8, v2.m_p2.m_y);

    // A member only the source has is added to the destination with the source's value.
    v1.copyValues(v2);
    CHECK(hasName(v1));
    if (hasName(v1))
        CHECK_EQUAL(std::string("v2"), v1.getSerializableMembers().find("name")->second->getValueString().getUTF8());
    CHECK_EQUAL(5, v1.m_p1.m_x);
    CHECK_EQUAL(6, v1.m_p1.m_y);
    CHECK_EQUAL(7, v1.m_p2.m_x);
    CHECK_EQUAL(8, v1.m_p2.m_y);
    CHECK_EQUAL(std::string("v2"), v2.m_name);
    CHECK_EQUAL(5, v2.m_p1.m_x);
    CHECK_EQUAL(6, v2.m_p1.m_y);
    CHECK_EQUAL(7, v2.m_p2.m_x);
    CHECK_EQUAL(8, v2.m_p2.m_y);

    // A member only the destination has keeps its value.
    v2.copyValues(v3);
    CHECK(!hasName(v3));
    CHECK_EQUAL(1, v3.m_p1.m_x);
    CHECK_EQUAL(2, v3.m_p1.m_y);
    CHECK_EQUAL(3, v3.m_p2.m_x);
    CHECK_EQUAL(4, v3.m_p2.m_y);
    CHECK_EQUAL(std::string("v2"), v2.m_name);
    CHECK_EQUAL(1, v2.m_p1.m_x);
    CHECK_EQUAL(2, v2.m_p1.m_y);
    CHECK_EQUAL(3, v2.m_p2.m_x);
    CHECK_EQUAL(4, v2.m_p2.m_y);
}
