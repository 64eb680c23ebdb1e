// Objects that name their members, so that they can be written as text and filled from text.
#pragma once

#include "basics/type_name.h"
#include "text/ustring.h"
#include "tools/string_conversion.h"

#include <boost/core/noncopyable.hpp>

#include <map>
#include <memory>
#include <vector>

namespace dvr {

// The base of every object that names its members. Each member is itself a Serializable, registered
// under a name; a leaf member carries one value as text and has no members, a container member has
// members and no value. A class registers its members in its constructor: plain fields (numbers,
// texts, identifiers, enumerations) with registerGenericMember, sub-objects with
// registerSerializableMember.
//
// Members registered with registerSerializableMember are not owned and must outlive the object's
// registration; the wrappers made by registerGenericMember and the models added by copyValues are
// owned and live exactly as long as the object. One thread at a time.
class Serializable : private boost::noncopyable {
public:
    using Members = std::map<UString, Serializable*>;

    Serializable() = default;
    // Destroys the owned objects in the order they were created.
    virtual ~Serializable();

    // The name of the object's type, a valid XML element name ("int", "MediaEvent").
    virtual UString getTypeName() const = 0;
    // The value as text; a container gives the empty text.
    virtual UString getValueString() const;
    // Whether the object carries a value; false for a container.
    virtual bool hasValue() const;
    // Sets the value from text; false, leaving the value as it was, when the text does not parse. A
    // container does nothing and gives false.
    virtual bool setValue(UString const& text);

    // Records member under name; a name registered before then stands for the new member.
    void registerSerializableMember(UString const& name, Serializable& member);
    // Binds field to name through a leaf wrapper that this object owns. The field must live as long as
    // this object. Registering a name again replaces the entry; the earlier wrapper stays owned until
    // the object ends.
    template <typename T>
    void registerGenericMember(UString const& name, T& field);
    Members const& getSerializableMembers() const { return m_members; }

    // Copies source's values into this object: its own value when both carry one (a value that does
    // not parse leaves the field as it was), then member by member by name, recursively. A source
    // member this object lacks is added to it as a snapshot, so the object carries and writes it from
    // then on; members source lacks are left alone. Type names are never compared. Returns this object.
    Serializable& copyValues(Serializable const& source);

protected:
    // Registers member under name and takes ownership of it.
    void adoptMember(UString const& name, std::unique_ptr<Serializable> member);

private:
    Members m_members;
    std::vector<std::unique_ptr<Serializable>> m_owned;
};

// A leaf bound to one field of type T of another object, which owns the field; the field must outlive
// the member. The value text is the field written with toUString in the "C" locale, and a value is
// set only when tryFromString reads the whole text as a T. T needs operator<<, operator>> and a
// getTypeName specialisation.
template <typename T>
class SerializableMember : public Serializable {
public:
    explicit SerializableMember(T& field) : m_field(&field) {}

    UString getTypeName() const override { return dvr::getTypeName<T>(); }
    UString getValueString() const override { return toUString(*m_field, g_CLocale); }
    bool hasValue() const override { return true; }
    bool setValue(UString const& text) override
    {
        boost::optional<T> value = tryFromString<T>(text, g_CLocale);
        if (!value)
            return false;
        *m_field = std::move(*value);
        return true;
    }

private:
    T* m_field;
};

template <typename T>
void Serializable::registerGenericMember(UString const& name, T& field)
{
    adoptMember(name, std::make_unique<SerializableMember<T>>(field));
}

} // namespace dvr
