// The object base: identity by UUID or legacy name, labels, the parent link and children, and the
// "set" lines an object applies to its settings.
#include "objects/object.h"

#include "objects/password_scrambler.h"
#include "objects/setting_set.h"
#include "text/uuid.h"
#include "tools/command.h"
#include "tools/string_conversion.h"

#include <boost/uuid/uuid_io.hpp>
#include <wx/log.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Every live object in creation order, for the label numbering. It does not own the objects. Made
// on first use and never destroyed, so objects that outlive main still find it.
struct ObjectList {
    std::recursive_mutex mutex;
    std::vector<dvrObject*> objects;
    std::uint64_t nextSerial = 0;
};

ObjectList& objectList()
{
    static ObjectList* const list = new ObjectList;
    return *list;
}

dvr::UString const& nilUUIDText()
{
    static dvr::UString const text = dvr::US("00000000-0000-0000-0000-000000000000");
    return text;
}

// The keys of the identity settings, read on every lookup by name.
dvr::UString const& uuidKey()
{
    static dvr::UString const key = dvr::US("uuid");
    return key;
}

dvr::UString const& legacyNameKey()
{
    static dvr::UString const key = dvr::US("legacyname");
    return key;
}

boost::optional<boost::uuids::uuid> readUUID(dvr::UString const& text)
{
    return dvr::tryFromString<boost::uuids::uuid>(text, dvr::g_CLocale);
}

} // namespace

dvrObject::dvrObject(dvrCore* core) : m_core(core)
{
    {
        ObjectList& list = objectList();
        std::lock_guard lock(list.mutex);
        m_serial = list.nextSerial++;
        list.objects.push_back(this);
    }
    m_settings = new dvrSettingSet;
    m_settings->setObject(this);
    m_settings->setType(dvr::US("object"));
    dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
    m_settings->add(dvr::US("legacyname"), dvr::UString(), dvr::UString(), text,
                    DVR_SETTING_LOCAL | DVR_SETTING_HIDDEN | DVR_SETTING_ADVANCED);
    m_settings->add(dvr::US("uuid"), dvr::UString(), dvr::UString(), text,
                    DVR_SETTING_HIDDEN | DVR_SETTING_ADVANCED | DVR_SETTING_NOSAVE);
    m_devicehost = dvr::US("local");
    m_children.attach(new ChildMap);
}

dvrObject::~dvrObject()
{
    {
        ObjectList& list = objectList();
        std::lock_guard lock(list.mutex);
        m_dying = true;
        auto const entry = std::find(list.objects.begin(), list.objects.end(), this);
        if (entry != list.objects.end())
            list.objects.erase(entry);
    }
    notify(DVR_NOTIFY_DESTROYED);
    detachNotifiers();
    detachObservers();
    delete m_settings;
    m_settings = nullptr;
}

dvr::UString dvrObject::getName() const
{
    dvr::UString const uuid = m_settings->getS(uuidKey());
    if (!uuid.empty() && uuid != nilUUIDText())
        return uuid;
    dvr::UString const legacyName = getLegacyName();
    if (!legacyName.empty())
        return legacyName;
    return nilUUIDText();
}

bool dvrObject::nameMatches(dvr::UString const& id) const
{
    if (id.empty())
        return false;
    // The object name is the UUID, else the legacy name, else the nil UUID; each setting is read once.
    dvr::UString const uuid = m_settings->getS(uuidKey());
    dvr::UString const legacyName = getLegacyName();
    if (!uuid.empty() && uuid != nilUUIDText())
        return id == uuid || id == legacyName;
    return id == legacyName || (legacyName.empty() && id == nilUUIDText());
}

boost::uuids::uuid dvrObject::getUUID() const
{
    return readUUID(m_settings->getS(dvr::US("uuid"))).value_or(boost::uuids::uuid{});
}

bool dvrObject::hasUUID() const
{
    return isValidUUID(m_settings->getS(dvr::US("uuid")));
}

void dvrObject::setUUID(boost::uuids::uuid const& uuid)
{
    m_settings->setS(dvr::US("uuid"), dvr::toUString(uuid, dvr::g_CLocale));
}

bool dvrObject::isValidUUID(dvr::UString const& text)
{
    return readUUID(text).is_initialized();
}

boost::uuids::uuid dvrObject::generateUUID()
{
    return dvr::UUID();
}

void dvrObject::parseId(dvr::UString const& id)
{
    if (boost::optional<boost::uuids::uuid> const uuid = readUUID(id)) {
        setUUID(*uuid);
        return;
    }
    setUUID(generateUUID());
    setLegacyName(id);
}

dvr::UString dvrObject::getLegacyName() const
{
    return m_settings->getS(legacyNameKey());
}

bool dvrObject::hasLegacyName() const
{
    return !getLegacyName().empty();
}

void dvrObject::setLegacyName(dvr::UString const& name)
{
    m_settings->setS(dvr::US("legacyname"), name);
}

dvr::UString dvrObject::generateName(dvr::UString const& base, int number)
{
    return base + dvr::US("-") + dvr::toUString(number, dvr::g_CLocale);
}

void dvrObject::rememberType() const
{
    ObjectList& list = objectList();
    std::lock_guard lock(list.mutex);
    if (!m_typeKey && !m_dying)
        m_typeKey = getType();
}

dvr::UString dvrObject::getLabel() const
{
    dvr::UString const name = m_settings->getS(dvr::US("name"));
    if (!name.empty())
        return name;

    // Handles that hold older objects while their type is asked. Declared before the lock so that
    // they are let go after it: should one of them be the last handle of its object, the object is
    // destroyed here, with the list no longer locked.
    std::vector<dvrSharedObject<dvrObject>> held;
    ObjectList& list = objectList();
    std::lock_guard lock(list.mutex);
    rememberType();
    dvr::UString const type = m_typeKey ? *m_typeKey : dvr::US("object");
    int count = 1;
    for (dvrObject* const other : list.objects) {
        // The list is in creation order; a dying object is no longer in it but keeps its place.
        if (other->m_serial >= m_serial)
            break;
        if (!other->m_typeKey) {
            dvrSharedObject<dvrObject> handle = dvrSharedObjectContent::getSharedObject(other);
            if (!handle)
                continue; // being built, being destroyed, or not held by handles: not asked
            other->rememberType();
            held.push_back(std::move(handle));
        }
        if (other->m_typeKey && *other->m_typeKey == type)
            ++count;
    }
    return dvr::UString::format(dvr::US("%s (%d)"), type, count);
}

void dvrObject::handleCommand(dvrCommand const& command)
{
    dvr::UString const& name = command.param[2];
    dvr::UString const& value = command.param[4];
    if (command.isType(dvr::US("int"))) {
        m_settings->setIn(name, atoi(value));
        return;
    }
    if (!command.isType(dvr::US("string")))
        return;

    // A plain password is scrambled before the set sees it; the scrambled form of the empty password
    // is empty, and a value beginning with "}" is the scrambled form already.
    if (command.isIdent(dvr::US("password")) && !value.empty() && value[0] != '}') {
        if (!m_settings->has(name))
            return;
        std::optional<dvr::UString> const scrambled = dvr::scramblePassword(value);
        if (!scrambled) {
            wxLogError("The password of %s was not changed: passwords cannot be scrambled here.", getName().getWX());
            return;
        }
        m_settings->setSn(name, *scrambled);
        return;
    }

    m_settings->setSn(name, value);
    if ((command.isIdent(dvr::US("uuid")) || command.isIdent(dvr::US("legacyname"))) &&
        m_settings->has(dvr::US("identifier")))
        m_settings->setS(dvr::US("identifier"), getName());
}

dvr::UString dvrObject::getDeviceHost() const
{
    return m_devicehost;
}

void dvrObject::setDevicehost(dvr::UString const& host)
{
    m_devicehost = host;
}

dvrSharedObject<dvrObject> dvrObject::getParent() const
{
    return m_parent.get();
}

void dvrObject::setParent(dvrSharedObject<dvrObject> parent)
{
    m_parent = parent;
    onSetParent(parent);
}

void dvrObject::onSetParent(dvrSharedObject<dvrObject>)
{
}

dvrSharedObject<dvrObject::ChildMap> dvrObject::getChildren() const
{
    std::lock_guard lock(m_childrenMutex);
    auto copy = std::make_unique<ChildMap>(*m_children);
    return dvrSharedObject<ChildMap>(copy.release());
}

void dvrObject::addChild(dvrSharedObject<dvrObject> child)
{
    if (!child)
        return;
    dvr::UString const key = child->getName();
    // The replaced map (and any child it alone held) is let go after the lock.
    dvrSharedObject<ChildMap> previous;
    std::lock_guard lock(m_childrenMutex);
    auto copy = std::make_unique<ChildMap>(*m_children);
    (*copy)[key] = child;
    previous = m_children;
    m_children.attach(copy.release());
}

void dvrObject::removeChild(dvr::UString const& name)
{
    dvrSharedObject<ChildMap> previous;
    std::lock_guard lock(m_childrenMutex);
    auto copy = std::make_unique<ChildMap>(*m_children);
    copy->erase(name);
    previous = m_children;
    m_children.attach(copy.release());
}

bool dvrObject::hasChildren() const
{
    std::lock_guard lock(m_childrenMutex);
    return !m_children->empty();
}
