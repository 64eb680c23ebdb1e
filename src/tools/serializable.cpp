// Serialisable objects: member registration, value copying and snapshots.
#include "tools/serializable.h"

#include "tools/serializable_object_model.h"

namespace dvr {

Serializable::~Serializable()
{
    // The map holds plain pointers, some of them to objects in m_owned, so it is emptied before
    // those objects go.
    m_members.clear();
    // Resetting one by one fixes the order; the standard does not set one for the elements of a
    // vector.
    for (auto& owned : m_owned)
        owned.reset();
}

UString Serializable::getValueString() const
{
    return {};
}

bool Serializable::hasValue() const
{
    return false;
}

bool Serializable::setValue(UString const&)
{
    return false;
}

void Serializable::registerSerializableMember(UString const& name, Serializable& member)
{
    m_members[name] = &member;
}

void Serializable::adoptMember(UString const& name, std::unique_ptr<Serializable> member)
{
    // Registration comes first because member is null after the move. The entry points at the
    // object itself, so it stays right when the vector grows.
    registerSerializableMember(name, *member);
    m_owned.push_back(std::move(member));
}

Serializable& Serializable::copyValues(Serializable const& source)
{
    if (hasValue() && source.hasValue())
        setValue(source.getValueString());
    for (auto const& [name, sourceMember] : source.getSerializableMembers()) {
        auto const own = m_members.find(name);
        if (own != m_members.end())
            own->second->copyValues(*sourceMember);
        else
            adoptMember(name, std::make_unique<SerializableObjectModel>(*sourceMember));
    }
    return *this;
}

// An absent value and an empty one both store the empty text; only m_hasValue tells them apart.
SerializableObjectModel::SerializableObjectModel(UString const& typeName, boost::optional<UString> const& value)
    : m_typeName(typeName), m_value(value.value_or(UString())), m_hasValue(value.has_value())
{
}

SerializableObjectModel::SerializableObjectModel(Serializable const& object)
    : m_typeName(object.getTypeName()), m_value(object.getValueString()), m_hasValue(object.hasValue())
{
    // Each member is seen as a Serializable, so this same constructor runs for it, down to the
    // leaves; members that led back to object would never end.
    for (auto const& [name, member] : object.getSerializableMembers())
        addMember(name, std::make_unique<SerializableObjectModel>(*member));
}

bool SerializableObjectModel::getValueString(UString& out) const
{
    out = m_value;
    return m_hasValue;
}

void SerializableObjectModel::addMember(UString const& name, std::unique_ptr<SerializableObjectModel> member)
{
    adoptMember(name, std::move(member));
}

} // namespace dvr
