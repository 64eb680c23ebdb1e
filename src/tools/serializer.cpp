// The serializer's current model.
#include "tools/serializer.h"

namespace dvr {

// The cast picks the snapshot constructor; without it the call would choose the model's copy
// constructor, which its noncopyable base deletes.
Serializer::Serializer(Serializer const& other)
    : m_model(other.m_model ? std::make_unique<SerializableObjectModel>(static_cast<Serializable const&>(*other.m_model)) : nullptr)
{
}

Serializer::~Serializer() = default;

std::string Serializer::serialize(Serializable const& object)
{
    // The snapshot is finished before the old model is freed, so object may be the current model
    // itself.
    m_model = std::make_unique<SerializableObjectModel>(object);
    return doSerialize(*m_model, boost::none);
}

bool Serializer::parse(char const* data, unsigned int length)
{
    std::unique_ptr<SerializableObjectModel> model = doParse(data, length);
    if (!model)
        return false;
    m_model = std::move(model);
    return true;
}

} // namespace dvr
