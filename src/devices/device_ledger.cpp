// The numbers and names the listed devices hold, kept current as they change.
#include "devices/device_ledger.h"

#include "devices/device.h"
#include "objects/setting.h"
#include "objects/setting_journal.h"
#include "objects/setting_set.h"

namespace {

dvr::UString const& idKey()
{
    static dvr::UString const key = dvr::US("ID");
    return key;
}

dvr::UString const& nameKey()
{
    static dvr::UString const key = dvr::US("name");
    return key;
}

std::string numberedName(std::string const& base, int n)
{
    return base + " " + std::to_string(n);
}

} // namespace

dvrDeviceLedger::dvrDeviceLedger() : m_journal(std::make_shared<dvr::SettingJournal>()) {}

dvrDeviceLedger::~dvrDeviceLedger() = default;

void dvrDeviceLedger::list(dvrDevice const& device)
{
    catchUp();
    Entry& entry = m_entries[&device];
    if (++entry.listings > 1)
        return;
    entry.device = &device;
    // The settings note changes from here on, so a change during the read below is read again later.
    dvrSettingSet const& settings = *device.getSettingSet();
    for (dvr::UString const* key : {&idKey(), &nameKey()})
        if (std::shared_ptr<dvrSetting const> const setting = settings.get(*key))
            setting->keepJournal(m_journal, &device);
    entry.id = device.getID();
    if (settings.has(nameKey()))
        entry.name = settings.getS(nameKey()).getUTF8();
    countIn(entry);
}

void dvrDeviceLedger::unlist(dvrDevice const& device)
{
    catchUp();
    auto const found = m_entries.find(&device);
    if (found == m_entries.end() || --found->second.listings > 0)
        return;
    countOut(found->second);
    m_entries.erase(found);
}

void dvrDeviceLedger::clear()
{
    // Settings of devices listed until now keep noting into the old journal, which nobody reads.
    m_journal = std::make_shared<dvr::SettingJournal>();
    m_entries.clear();
    m_idCounts.clear();
    m_nameCounts.clear();
    m_idMarks.clear();
    m_nameMarks.clear();
}

int dvrDeviceLedger::nextId(short typeId)
{
    catchUp();
    int const first = typeId * 65536 + 1;
    auto const mark = m_idMarks.try_emplace(typeId, first).first;
    int candidate = mark->second;
    while (m_idCounts.count(candidate) != 0)
        ++candidate;
    mark->second = candidate;
    return candidate;
}

dvr::UString dvrDeviceLedger::nextName(dvr::UString const& base)
{
    catchUp();
    std::string const baseText = base.getUTF8();
    auto const mark = m_nameMarks.try_emplace(baseText, 1).first;
    int n = mark->second;
    while (m_nameCounts.count(numberedName(baseText, n)) != 0)
        ++n;
    mark->second = n;
    return dvr::UString::fromUTF8(numberedName(baseText, n));
}

void dvrDeviceLedger::catchUp()
{
    for (void const* token : m_journal->take()) {
        auto const found = m_entries.find(token);
        if (found != m_entries.end())
            read(found->second);
    }
}

void dvrDeviceLedger::read(Entry& entry)
{
    Entry fresh;
    fresh.device = entry.device;
    fresh.listings = entry.listings;
    fresh.id = entry.device->getID();
    dvrSettingSet const& settings = *entry.device->getSettingSet();
    if (settings.has(nameKey()))
        fresh.name = settings.getS(nameKey()).getUTF8();
    if (fresh.id == entry.id && fresh.name == entry.name)
        return;
    countIn(fresh);
    countOut(entry);
    entry = std::move(fresh);
}

void dvrDeviceLedger::countIn(Entry const& entry)
{
    ++m_idCounts[entry.id];
    if (entry.name)
        ++m_nameCounts[*entry.name];
}

void dvrDeviceLedger::countOut(Entry const& entry)
{
    auto const id = m_idCounts.find(entry.id);
    if (id != m_idCounts.end() && --id->second == 0) {
        m_idCounts.erase(id);
        idFreed(entry.id);
    }
    if (!entry.name)
        return;
    auto const name = m_nameCounts.find(*entry.name);
    if (name != m_nameCounts.end() && --name->second == 0) {
        m_nameCounts.erase(name);
        nameFreed(*entry.name);
    }
}

void dvrDeviceLedger::idFreed(int id)
{
    // Every id from the first of the type up to its mark is taken; a freed one among them becomes
    // the new mark.
    for (auto& [typeId, mark] : m_idMarks)
        if (id >= typeId * 65536 + 1 && id < mark)
            mark = id;
}

void dvrDeviceLedger::nameFreed(std::string const& name)
{
    for (auto& [base, mark] : m_nameMarks) {
        if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != ' ')
            continue;
        std::string const digits = name.substr(base.size() + 1);
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int const n = std::stoi(digits);
        if (n >= 1 && n < mark && numberedName(base, n) == name)
            mark = n;
    }
}
