// The core's list of configurable objects: adding, taking out with descendants, and lookups.
#include "core/core_object_list.h"

#include "core/object_tree.h"

#include <algorithm>
#include <set>

namespace {

using ObjectList = dvrCoreObjectList::ObjectList;

// The object list without the elements of the set, in order.
ObjectList without(ObjectList const& list, std::set<ObjectList::const_iterator> const& removed)
{
    ObjectList kept;
    kept.reserve(list.size() - std::min(list.size(), removed.size()));
    for (auto element = list.begin(); element != list.end(); ++element)
        if (removed.find(element) == removed.end())
            kept.push_back(*element);
    return kept;
}

} // namespace

void dvrCoreObjectList::append(dvrSharedObject<dvrObject> const& object)
{
    dvr::SafeContainer<ObjectList>::Mutator list(objects);
    list->push_back(object);
    list.detach();
}

bool dvrCoreObjectList::removeNamed(dvr::UString const& name)
{
    dvr::SafeContainer<ObjectList>::Mutator list(objects);
    ObjectList const& current = *list.previous();
    auto const target = std::find_if(current.begin(), current.end(), [&](dvrSharedObject<dvrObject> const& object) {
        return object && object->nameMatches(name);
    });
    if (target == current.end())
        return false;
    std::set<ObjectList::const_iterator> removed;
    findDescendants(**target, current.begin(), current.end(), removed);
    removed.insert(target);
    *list = without(current, removed);
    list.detach();
    return true;
}

void dvrCoreObjectList::removeDescendants(dvrObject const& object)
{
    dvr::SafeContainer<ObjectList>::Mutator list(objects);
    ObjectList const& current = *list.previous();
    std::set<ObjectList::const_iterator> removed;
    findDescendants(object, current.begin(), current.end(), removed);
    if (removed.empty())
        return;
    for (auto element = current.begin(); element != current.end(); ++element)
        if (element->operator->() == &object)
            removed.insert(element);
    *list = without(current, removed);
    list.detach();
}

bool dvrCoreObjectList::removeListed(dvrSharedObject<dvrObject> const& object)
{
    {
        dvr::SafeContainer<ObjectList>::Mutator list(objects);
        auto const listed = std::find(list->begin(), list->end(), object);
        if (listed == list->end())
            return false;
        list->erase(listed);
        list.detach();
    }
    removeDescendants(*object);
    return true;
}

dvrSharedObject<dvrCoreObjectList::ObjectList const> dvrCoreObjectList::ofType(dvr::UString const& typeKey) const
{
    auto* const matching = new ObjectList;
    dvrSharedObject<ObjectList const> const result(matching);
    for (dvrSharedObject<dvrObject> const& object : *objects.get())
        if (object && object->getType() == typeKey)
            matching->push_back(object);
    return result;
}

dvrSharedObject<dvrObject> dvrCoreObjectList::find(dvr::UString const& name) const
{
    if (name.empty())
        return {};
    auto const [list, version] = objects.getVersioned();
    std::size_t const position = objectNames.find(*list, version, name);
    return position != dvrNameIndex::npos ? (*list)[position] : dvrSharedObject<dvrObject>();
}
