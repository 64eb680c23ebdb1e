// The set of recording spaces: settings, sizes, problems of the whole set, and applying it.
#include "store/spaces/recording_space_container.h"

#include "objects/error.h"
#include "objects/setting_set.h"
#include "store/file_system_pointer.h"
#include "store/spaces/recording_space.h"
#include "store/spaces/recording_store_services.h"
#include "store/spaces/storage_problems.h"
#include "text/message_text.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

dvr::UString slotName(char const* prefix, std::size_t slot)
{
    return dvr::UString::fromUTF8(prefix + std::to_string(slot));
}

bool isCaptureFolder(std::string const& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Paths a storage page may give: no ".." component and no control character, so a value never
// leaves the folder it names.
bool isSafePath(std::string const& path)
{
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool isDigits(std::string const& text, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// A file the store or the databases keep in a capture folder: page files "vlx" + four or five digits
// + ".tt", and the index, event, log and time-lookup databases with any suffix (journals, backups).
bool isRecordingFileName(std::string const& name)
{
    if (name.size() >= 10 && name.size() <= 11 && name.compare(0, 3, "vlx") == 0 &&
        name.compare(name.size() - 3, 3, ".tt") == 0 && isDigits(name, 3, name.size() - 3))
        return true;
    for (char const* base : {"index", "event", "logs"}) {
        std::string const prefix = std::string(base) + ".db";
        if (name.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    if (name.compare(0, 10, "timelookup") != 0)
        return false;
    std::size_t const dot = name.find(".db", 10);
    return dot != std::string::npos && isDigits(name, 10, dot);
}

dvr::UString letterId(char letter)
{
    return dvr::UString::fromUTF8(std::string(1, letter));
}

} // namespace

RecordingSpaceContainer::RecordingSpaceContainer(dvrSettingSet* settings) : m_settings(settings)
{
}

RecordingSpaceContainer::~RecordingSpaceContainer()
{
    detachNotifiers();
    m_deleted.clear();
    clearProblems();
    m_spaces.clear();
}

RecordingSpaceContainer* RecordingSpaceContainer::fromSettings(dvrSettingSet& settings)
{
    auto* const container = new RecordingSpaceContainer(&settings);
    for (std::size_t n = 0;; ++n) {
        dvr::UString const idName = slotName("recordingspaceid", n);
        std::string const id = settings.has(idName) ? settings.getS(idName).getUTF8() : std::string();
        if (id.empty())
            break;
        if (id[0] < 'a' || id[0] > 'z')
            continue;
        int const gigabytes = settings.getI(slotName("recordingspacesize", n));
        bool const isDatabase = settings.getI(slotName("recordingspaceisdb", n)) != 0;
        dvr::UString const spaceId = letterId(id[0]);
        auto* const space = new RecordingSpace(container, spaceId, isDatabase, RecordingSpace::path(spaceId),
                                               DataSize(gigabytes < 0 ? 0 : gigabytes, DataSize::Giga), nullptr);
        if (gigabytes == -1)
            space->reserveMax();
        container->add(Space(space));
    }
    container->updateProblems();
    return container;
}

RecordingSpaceContainer::Space RecordingSpaceContainer::recordingSpace(dvr::UString const& id) const
{
    for (Space const& space : m_spaces) {
        if (space->id() == id)
            return space;
    }
    return Space();
}

void RecordingSpaceContainer::add(Space const& space)
{
    if (!space.isValid())
        return;
    m_spaces.push_back(space);
    updateProblems();
    std::stable_sort(m_spaces.begin(), m_spaces.end(),
                     [](Space const& a, Space const& b) { return a->id().getUTF8() < b->id().getUTF8(); });
    space->addObserver(this, DVR_NOTIFY_CHANGED);
    notify(DVR_NOTIFY_CHILD_ADDED);
}

RecordingSpaceContainer::Space RecordingSpaceContainer::add(dvr::UString const& id, dvr::UString const& path,
                                                            bool isDatabaseDir, std::optional<DataSize> const& reserved)
{
    dvr::UString const folder = path.empty() ? RecordingSpace::path(id) : path;
    if (RecordingSpace::path(id).empty() || !isSafePath(folder.getUTF8()))
        return Space();
    std::erase_if(m_deleted, [&id](Space const& space) { return space->id() == id; });
    Space const space(new RecordingSpace(this, id, isDatabaseDir, folder, DataSize(), nullptr));
    space->fixAllAutoFixable();
    if (reserved)
        space->reserveSpace(*reserved);
    add(space);
    return space;
}

bool RecordingSpaceContainer::removeAt(std::size_t position)
{
    if (position >= m_spaces.size())
        return false;
    Space const space = m_spaces[position];
    if (space->exists()) {
        space->removeObserver(this, DVR_NOTIFY_CHANGED);
        m_deleted.push_back(space);
    }
    m_spaces.erase(m_spaces.begin() + static_cast<std::ptrdiff_t>(position));
    notify(DVR_NOTIFY_CHILD_REMOVED);
    return true;
}

bool RecordingSpaceContainer::remove(dvr::UString const& id)
{
    for (std::size_t i = 0; i < m_spaces.size(); ++i) {
        if (m_spaces[i]->id() == id)
            return removeAt(i);
    }
    return false;
}

DataSize RecordingSpaceContainer::spaceUsed() const
{
    DataSize sum;
    for (Space const& space : m_spaces)
        sum += space->spaceUsed();
    return sum;
}

DataSize RecordingSpaceContainer::spaceReserved() const
{
    DataSize sum;
    for (Space const& space : m_spaces)
        sum += space->spaceReserved();
    return sum;
}

double RecordingSpaceContainer::percentUsed() const
{
    DataSize const reserved = spaceReserved();
    if (reserved == DataSize())
        return 0;
    return static_cast<double>(spaceUsed().toBytes()) / static_cast<double>(reserved.toBytes()) * 100;
}

DataSize RecordingSpaceContainer::estimatedDatabaseSize(DataSize const& size)
{
    return size * 0.05;
}

DataSize RecordingSpaceContainer::estimatedDatabaseSize(RecordingSpace const* space) const
{
    DataSize others;
    for (Space const& other : m_spaces) {
        if (other.operator->() != space)
            others += other->spaceReserved();
    }
    return others * 0.05;
}

DataSize RecordingSpaceContainer::currentDatabaseSize() const
{
    std::string const file = dvr::service<RecordingStoreServices>().databasePath().getUTF8();
    std::size_t const slash = file.rfind('/');
    if (slash == std::string::npos)
        return DataSize();
    std::string const folder = file.substr(0, slash);
    DIR* const listing = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (listing == nullptr)
        return DataSize();
    std::int64_t bytes = 0;
    while (dirent const* entry = ::readdir(listing)) {
        std::string const name = entry->d_name;
        struct stat status {};
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0 &&
            ::stat((folder + "/" + name).c_str(), &status) == 0)
            bytes += status.st_size;
    }
    ::closedir(listing);
    return DataSize(bytes, DataSize::Byte);
}

RecordingSpaceContainer::Space RecordingSpaceContainer::suggestedDatabaseLocation() const
{
    for (Space const& space : m_spaces) {
        if (space->isDatabaseDir() && space->exists())
            return space;
    }
    for (Space const& space : m_spaces) {
        if (space->exists())
            return space;
    }
    return m_spaces.empty() ? Space() : m_spaces.front();
}

std::vector<dvr::UString> RecordingSpaceContainer::availableSpaces() const
{
    std::vector<dvr::UString> ids;
    for (Space const& space : m_deleted)
        ids.push_back(space->id());
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        dvr::UString const id = letterId(letter);
        if (!recordingSpace(id).isValid() && !isCaptureFolder(RecordingSpace::path(id).getUTF8()))
            ids.push_back(id);
    }
    return ids;
}

std::vector<dvr::UString> RecordingSpaceContainer::existingCaptureDirsNotInSettings() const
{
    std::vector<dvr::UString> ids;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        dvr::UString const id = letterId(letter);
        if (!recordingSpace(id).isValid() && isCaptureFolder(RecordingSpace::path(id).getUTF8()))
            ids.push_back(id);
    }
    return ids;
}

bool RecordingSpaceContainer::isSetToBeDeleted(dvr::UString const& id) const
{
    return std::any_of(m_deleted.begin(), m_deleted.end(), [&id](Space const& space) { return space->id() == id; });
}

std::optional<dvrFileSystemPointer> RecordingSpaceContainer::toFileSystemPointer() const
{
    dvrFileSystemPointer layout;
    bool storage = false;
    // The table has room for one space per letter; a set from the settings never holds more.
    std::size_t const count = std::min<std::size_t>(m_spaces.size(), dvrFileSystemPointer::maxPartitions);
    for (std::size_t i = 0; i < count; ++i) {
        RecordingSpace const& space = *m_spaces[i];
        std::string const id = space.id().getUTF8();
        layout.partitions[i].letter = id.empty() ? 0 : id[0];
        layout.partitions[i].pages = static_cast<std::uint32_t>(std::max(0, RecordingSpace::toPages(space.spaceReserved())));
        storage = storage || space.spaceReserved() > DataSize() || space.isDatabaseDir();
    }
    layout.count = static_cast<std::int32_t>(count);
    if (!storage)
        return std::nullopt;
    return layout;
}

void RecordingSpaceContainer::removeNonRecordingFiles(dvr::UString const& id) const
{
    std::string const folder = RecordingSpace::path(id).getUTF8();
    DIR* const listing = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (listing == nullptr) {
        wxLogDebug("capture path %s could not be opened", dvr::UString::fromUTF8(folder).getWX());
        return;
    }
    while (dirent const* entry = ::readdir(listing)) {
        std::string const name = entry->d_name;
        struct stat status {};
        std::string const file = folder + "/" + name;
        if (name.empty() || name[0] == '.' || ::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            isRecordingFileName(name))
            continue;
        wxLogMessage(wxGetTranslation("Deleting non-recording file %s."), dvr::quotewx(wxString::FromUTF8(name)));
        if (::unlink(file.c_str()) != 0) {
            wxLogError(wxGetTranslation("Could not delete file %s: %s"), wxString::FromUTF8(name),
                       wxString::FromUTF8(std::strerror(errno)));
            break;
        }
    }
    ::closedir(listing);
}

void RecordingSpaceContainer::applyToSettings()
{
    if (m_settings != nullptr) {
        for (std::size_t n = 0; m_settings->has(slotName("recordingspaceid", n)) &&
                                !m_settings->getS(slotName("recordingspaceid", n)).empty();
             ++n) {
            m_settings->setS(slotName("recordingspaceid", n), dvr::UString());
            m_settings->setI(slotName("recordingspacesize", n), 0);
            m_settings->setI(slotName("recordingspaceisdb", n), 0);
        }
        m_settings->setI(dvr::US("usenewrecordingspacesettings"), 1);
        for (std::size_t n = 0; n < m_spaces.size(); ++n) {
            RecordingSpace const& space = *m_spaces[n];
            m_settings->setS(slotName("recordingspaceid", n), space.id());
            std::int64_t const gigabytes = space.isMaxReserved() ? -1 : space.spaceReserved().toGigabytes();
            m_settings->setI(slotName("recordingspacesize", n), static_cast<int>(gigabytes));
            m_settings->setI(slotName("recordingspaceisdb", n), space.isDatabaseDir() ? 1 : 0);
        }
    }
    for (Space const& space : m_deleted)
        space->deleteDirectory();
    m_deleted.clear();
    for (Space const& space : m_spaces) {
        std::string const id = space->id().getUTF8();
        if (!id.empty())
            removeNonRecordingFiles(letterId(id[0]));
    }
    for (Space const& space : m_spaces)
        reportShortfall(*space);
    RecordingStoreServices& store = dvr::service<RecordingStoreServices>();
    Space const database = suggestedDatabaseLocation();
    bool const databaseMade = database.isValid() && database->createDatabase();
    store.setDatabasePath(databaseMade ? database->databasePath() : dvr::UString());
    std::optional<dvrFileSystemPointer> const layout = toFileSystemPointer();
    store.applyStoreLayout(layout ? &*layout : nullptr);
    store.checkDatabaseCondition();
    store.addLocalRecordSource();
    notify(DVR_NOTIFY_MASTER_CHANGED);
}

void RecordingSpaceContainer::reportShortfall(RecordingSpace const& space)
{
    // Page files are made as recordings are written, not ahead: a reservation the disk cannot hold
    // shows only when the disk fills up, so it is said now.
    dvr::UString const id = dvr::UString::fromUTF8("recordingspace_") + space.id();
    DataSize const reserved = space.spaceReserved();
    DataSize const available = space.maxAvailableForRecordings();
    if (!space.exists() || !(reserved > available)) {
        dvr::resolveSystemError(id);
        return;
    }
    std::string const details = "The recording space " + space.id().getUTF8() + " (" + space.path().getUTF8() +
                                ") reserves " + std::to_string(reserved.toMegabytes()) +
                                " MiB, but its disk can give it only " + std::to_string(available.toMegabytes()) +
                                " MiB: recording stops when the disk is full.";
    wxLogError("%s", details.c_str());
    dvr::systemError(id, dvr::UString::fromUTF8("Insufficient space for recordings."), dvr::UString::fromUTF8(details));
}

bool RecordingSpaceContainer::isModified() const
{
    std::unique_ptr<RecordingSpaceContainer> const current(m_settings != nullptr ? fromSettings(*m_settings)
                                                                                : new RecordingSpaceContainer);
    if (current->size() != size())
        return true;
    for (Space const& space : m_spaces) {
        Space const other = current->recordingSpace(space->id());
        if (!other.isValid() || other->isMaxReserved() != space->isMaxReserved() ||
            (!space->isMaxReserved() && other->spaceReserved() != space->spaceReserved()) ||
            other->isDatabaseDir() != space->isDatabaseDir())
            return true;
    }
    return false;
}

void RecordingSpaceContainer::updateProblems()
{
    clearProblems();
    for (dvr::UString const& id : existingCaptureDirsNotInSettings()) {
        dvr::UString const folder = RecordingSpace::path(id);
        if (isSetToBeDeleted(id))
            addProblem(new SpaceSetToBeDeletedProblem(this, id, folder));
        else
            addProblem(new RecordingsDirNotInSettingsProblem(this, id, folder));
    }
    if (m_spaces.empty()) {
        addProblem(new NoRecordingSpaceProblem(this));
        return;
    }
    bool databaseSeen = false;
    bool databaseExists = false;
    for (Space const& space : m_spaces) {
        if (space->isDatabaseDir()) {
            if (databaseSeen) {
                addProblem(new MultipleDatabasesProblem(this));
                break;
            }
            databaseSeen = true;
            databaseExists = space->databaseExists();
        }
        dvr::UString const partition = space->partition();
        for (Space const& other : m_spaces) {
            if (other.operator->() != space.operator->() && other->partition() == partition)
                addProblem(new PartitionConflictProblem(this, space.operator->(), other.operator->()));
        }
    }
    if (!databaseSeen)
        addProblem(new NoDatabaseDirProblem(this));
    else if (!databaseExists)
        addProblem(new NoDatabaseProblem(this));
}

void RecordingSpaceContainer::fixAllAutoFixable()
{
    for (Space const& space : std::vector<Space>(m_spaces))
        space->fixAllAutoFixable();
    ProblemContainer::fixAllAutoFixable();
}

void RecordingSpaceContainer::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    ProblemContainer::receiveNotify(notifier, flag);
    if (flag != DVR_NOTIFY_CHANGED)
        return;
    for (Space const& space : m_spaces) {
        if (static_cast<dvrNotifier*>(space.operator->()) == notifier) {
            notify(DVR_NOTIFY_CHANGED);
            return;
        }
    }
}
