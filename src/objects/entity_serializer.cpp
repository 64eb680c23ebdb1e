// Entity rows written from the tree: the plain writer and its remote, local and excluding variants.
#include "objects/entity_serializer.h"

#include "basics/url_encoding.h"
#include "objects/core_services.h"
#include "objects/entity.h"
#include "objects/error.h"
#include "objects/property_interface.h"

#include <ostream>

dvrEntitySerializer::dvrEntitySerializer(std::ostream& stream, dvr::UString const& entityPrefix,
                                         dvr::UString const& propertyPrefix, dvr::UString const& terminator,
                                         dvrEntityPath const& /*localPrefix*/, dvrEntityPath const& /*remotePrefix*/)
    : m_stream(stream), m_entityPrefix(entityPrefix), m_propertyPrefix(propertyPrefix), m_terminator(terminator)
{
}

void dvrEntitySerializer::process(dvrEntityNode const& node)
{
    if (auto const* const property = dynamic_cast<dvrPropertyInterface const*>(&node)) {
        m_stream << m_propertyPrefix.getUTF8() << node.getPath().getPathText().getUTF8() << '=';
        dvr::urlEncode(property->serialize().getUTF8().c_str(), m_stream);
        m_stream << m_terminator.getUTF8();
    } else if (auto const* const entity = dynamic_cast<dvrEntity const*>(&node)) {
        m_stream << m_entityPrefix.getUTF8() << node.getPath().getPathText().getUTF8();
        onAboutToFinishEntity(entity, m_stream);
        m_stream << m_terminator.getUTF8();
    }
}

void dvrEntitySerializer::onAboutToFinishEntity(dvrEntity const* /*entity*/, std::ostream& /*stream*/) const
{
}

dvrEntityPath dvrEntitySerializer::translatePath(dvrEntityPath const& path, dvrEntityPath const& from,
                                                 dvrEntityPath const& to)
{
    if (!path.isChildOf(from))
        return path;
    // The steps below `from`, then put below `to`; the separators are set right also when either
    // prefix is the root.
    dvr::UString rest = path.getPathText().substr(from.getPathText().size());
    if (!from.isRoot())
        rest = rest.substr(1);
    if (to.isRoot())
        return dvrEntityPath(rest);
    return dvrEntityPath(to.getPathText() + "/" + rest);
}

void dvrRemoteEntitySerializer::onAboutToFinishEntity(dvrEntity const* entity, std::ostream& stream) const
{
    if (dynamic_cast<dvr::Error const*>(entity) != nullptr && !dvr::loginHasRights("c_acksystemerrors"))
        stream << "=readOnly";
}

void dvrLocalEntitySerializer::process(dvrEntityNode const& node)
{
    dvr::UString const localHost = dvrEntityId::getLocalHostId();
    for (dvrEntityPath path = node.getPath(); !path.isRoot(); path = path.getParent()) {
        if (!path.getHost().empty() && path.getHost() != localHost)
            return;
    }
    dvrEntitySerializer::process(node);
}

dvrExcludingEntitySerializer::dvrExcludingEntitySerializer(std::ostream& stream, dvr::UString const& entityPrefix,
                                                           dvr::UString const& propertyPrefix,
                                                           dvr::UString const& terminator,
                                                           dvrEntityPath const& localPrefix,
                                                           dvrEntityPath const& remotePrefix,
                                                           std::set<dvr::UString> const* excluded)
    : dvrEntitySerializer(stream, entityPrefix, propertyPrefix, terminator, localPrefix, remotePrefix),
      m_excluded(excluded)
{
}

void dvrExcludingEntitySerializer::process(dvrEntityNode const& node)
{
    if (m_excluded != nullptr && m_excluded->count(node.getPath().getPathText()) != 0)
        return;
    dvrEntitySerializer::process(node);
}
