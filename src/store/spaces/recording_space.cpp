// Recording spaces: measuring, reserving, creating and diagnosing one storage folder.
#include "store/spaces/recording_space.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "store/spaces/fs_operations.h"
#include "store/spaces/recording_space_container.h"
#include "store/spaces/recording_store_services.h"
#include "store/spaces/storage_problems.h"
#include "tools/path.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Measures one storage folder, sets aside whole pages of it for recordings and keeps a list of
// what is wrong with it. spaceUsed scans the page files; maxAvailableForRecordings builds on it
// and the disk's free bytes, and the reservation methods are bounded by that figure. A changed
// reservation rebuilds the problems and then notifies. Notices from the container arrive in
// receiveNotify and can start a new reservation. The name of the mount table is shared by all
// spaces and is read and replaced under its lock.
std::mutex s_mountTableLock;
std::string s_mountTable = "/proc/mounts"; // guarded by s_mountTableLock

// A cycle of links must end somewhere; the kernel gives up after 40 as well.
constexpr int maxLinks = 40;
constexpr std::size_t maxPathBytes = 1024;

bool isFolder(std::string const& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The path with its symbolic links followed, one link at a time; empty when a link cannot be read,
// a path does not fit 1,024 bytes or the links go on too long.
std::string resolveLinks(std::string path)
{
    for (int links = 0;; ++links) {
        struct stat status {};
        if (path.size() >= maxPathBytes)
            return {};
        // A path that lstat cannot query is returned as it stands, like one that is no link.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (links == maxLinks)
            return {};
        char target[maxPathBytes];
        ssize_t const length = ::readlink(path.c_str(), target, sizeof target);
        // readlink adds no terminating zero, so length bounds the string. A target that fills the
        // buffer may have been cut and counts as a failure.
        if (length < 0 || static_cast<std::size_t>(length) == sizeof target)
            return {};
        path = RecordingSpace::dereferenceStep(dvr::UString::fromUTF8(path),
                                               dvr::UString::fromUTF8(std::string(target, std::size_t(length))))
                   .getUTF8();
    }
}

} // namespace

// The container must not be null, as it is used at once. The reservation is rounded down to whole
// pages but not checked against the disk here; a null fs selects the real file system.
RecordingSpace::RecordingSpace(RecordingSpaceContainer* container, dvr::UString id, bool isDatabaseDir,
                               dvr::UString path, DataSize const& reserved, FSOperations* fs)
    : m_container(container), m_id(std::move(id)), m_isDatabaseDir(isDatabaseDir), m_path(std::move(path)),
      m_reserved(wholePages(reserved)), m_fs(fs != nullptr ? fs : new RealFS)
{
    m_container->addObserver(this, DVR_NOTIFY_CHANGED);
    m_container->addObserver(this, DVR_NOTIFY_CHILD_ADDED);
    m_container->addObserver(this, DVR_NOTIFY_CHILD_REMOVED);
}

RecordingSpace::~RecordingSpace()
{
    detachNotifiers();
    clearProblems();
}

DataSize RecordingSpace::pagesSize(int pages)
{
    return DataSize(static_cast<long long>(pages) * pageBytes, DataSize::Byte);
}

int RecordingSpace::toPages(DataSize const& size)
{
    return static_cast<int>(size.toBytes() / pageBytes);
}

// The integer division drops the started page: 2.5 pages become 2.
DataSize RecordingSpace::wholePages(DataSize const& size)
{
    return DataSize(size.toBytes() / pageBytes * pageBytes, DataSize::Byte);
}

dvr::UString RecordingSpace::path(dvr::UString const& id)
{
    return tryGetPathWithParams(dvrPathWithParams::DefaultSpaceFolder, 1, id).value_or(dvr::UString());
}

// Asks the real disk through stat, as there is no object whose m_fs could answer; the member of
// the same name goes through m_fs.
bool RecordingSpace::databaseExists(dvr::UString const& id)
{
    boost::optional<dvr::UString> const file = tryGetPathWithParams(dvrPathWithParams::DefaultSpaceIndex, 1, id);
    struct stat status {};
    return file && ::stat(file->getUTF8().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Returns the previous file name, so a caller can put it back afterwards.
dvr::UString RecordingSpace::setMountTable(dvr::UString const& file)
{
    std::lock_guard lock(s_mountTableLock);
    std::string previous = std::exchange(s_mountTable, file.getUTF8());
    return dvr::UString::fromUTF8(previous);
}

// A relative target counts from the folder that holds the link: "/video/a" with target "b" gives
// "/video/b". An absolute target replaces the path.
dvr::UString RecordingSpace::dereferenceStep(dvr::UString const& current, dvr::UString const& target)
{
    std::string const link = target.getUTF8();
    if (!link.empty() && link[0] == '/')
        return target;
    std::string base = current.getUTF8();
    std::size_t const slash = base.rfind('/');
    if (slash != std::string::npos)
        base.erase(slash);
    return dvr::UString::fromUTF8(base + "/" + link);
}

bool RecordingSpace::exists() const
{
    return m_fs->dirExists(m_path);
}

dvr::UString RecordingSpace::databasePath() const
{
    return tryGetPathWithParams(dvrPathWithParams::DefaultSpaceIndex, 1, m_id).value_or(dvr::UString());
}

bool RecordingSpace::databaseExists() const
{
    dvr::UString const file = databasePath();
    return !file.empty() && m_fs->fileExists(file);
}

bool RecordingSpace::createDirectory()
{
    std::string const folder = m_path.getUTF8();
    if (folder.empty())
        return false;
    std::size_t const slash = folder.find_last_of('/');
    // Creates one missing parent level at most. The result is ignored because the parent may exist
    // already; the mkdir of the folder itself decides. For "/video" the slash is at 0 and there is
    // no parent to make.
    if (slash != std::string::npos && slash > 0)
        ::mkdir(folder.substr(0, slash).c_str(), 0777);
    return isFolder(folder) || ::mkdir(folder.c_str(), 0777) == 0;
}

void RecordingSpace::deleteDirectory()
{
    std::string const folder = path(m_id).getUTF8();
    if (folder.empty())
        return;
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (dirent const* entry = ::readdir(listing)) {
        std::string const name = entry->d_name;
        // unlink does not remove subfolders; if one is left, rmdir fails and the folder stays.
        if (name != "." && name != "..")
            ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(listing);
    ::rmdir(folder.c_str());
}

// Besides adding up the bytes, the scan refreshes m_pageFiles and m_highestPage, which
// spacePotentiallyUsed relies on. If the folder cannot be opened, the result is zero and both keep
// their former values.
DataSize RecordingSpace::spaceUsed() const
{
    std::string const folder = path(m_id).getUTF8();
    DIR* const listing = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (listing == nullptr)
        return DataSize();
    m_pageFiles = 0;
    m_highestPage.reset();
    std::int64_t bytes = 0;
    while (dirent const* entry = ::readdir(listing)) {
        if (::fnmatch("vlx????*.tt", entry->d_name, 0) != 0)
            continue;
        struct stat status {};
        if (::stat((folder + "/" + entry->d_name).c_str(), &status) == 0)
            bytes += status.st_size;
        // A file that stat cannot query still counts as a page file but adds no bytes.
        ++*m_pageFiles;
        int number = 0;
        // The number is read as decimal with leading zeros allowed: "vlx0012.tt" gives 12.
        if (std::sscanf(entry->d_name, "vlx%d.tt", &number) == 1 && (!m_highestPage || number > *m_highestPage))
            m_highestPage = number;
    }
    ::closedir(listing);
    return DataSize(bytes, DataSize::Byte);
}

DataSize RecordingSpace::spacePotentiallyUsed() const
{
    // Called for its side effect, to bring m_highestPage up to date; the byte count is not needed.
    spaceUsed();
    return m_highestPage ? pagesSize(*m_highestPage) : DataSize();
}

DataSize RecordingSpace::maxAvailableForRecordings() const
{
    if (!m_fs->dirExists(m_path))
        return DataSize();
    std::int64_t total = 0;
    std::int64_t free = 0;
    // A failed query writes nothing, so free stays 0 and only the space held by page files counts.
    m_fs->getDiskSpace(m_path, &total, &free);
    // Page files already on the disk belong to the recordings, so their bytes are added to the
    // free ones.
    DataSize const available = DataSize(free, DataSize::Byte) + spaceUsed();
    if (!m_isDatabaseDir)
        return available;
    // The present database size is given back and the estimates are taken off. With 150 GB
    // available, a current size of 2 GB and estimates of 3 and 5 GB, 144 GB remain.
    DataSize const result = available + m_container->currentDatabaseSize() -
                            m_container->estimatedDatabaseSize(this) -
                            RecordingSpaceContainer::estimatedDatabaseSize(available);
    return result > DataSize() ? result : DataSize();
}

void RecordingSpace::reserveSpace(DataSize const& size)
{
    // A fixed size ends the maximum mode; otherwise the next container notice could replace it
    // through receiveNotify.
    m_maxReserved = false;
    DataSize const maximum = maxAvailableForRecordings();
    DataSize reserved = size;
    if (DataSize() > reserved)
        reserved = DataSize();
    if (reserved > maximum)
        reserved = maximum;
    // Rounded after the limits are applied, so the result never exceeds the maximum: 9 pages asked
    // for with 4.5 available give 4.
    m_reserved = wholePages(reserved);
    updateProblems();
    notify(DVR_NOTIFY_CHANGED);
}

void RecordingSpace::reserveMax()
{
    bool const wasMaxReserved = std::exchange(m_maxReserved, true);
    DataSize const before = m_reserved;
    m_reserved = wholePages(maxAvailableForRecordings());
    // An unchanged maximum ends here without a notice, so repeated container notices cause no
    // further work. The first call after a fixed size goes on even when the size is equal, because
    // the mode has changed.
    if (m_reserved == before && wasMaxReserved)
        return;
    updateProblems();
    notify(DVR_NOTIFY_CHANGED);
}

dvr::UString RecordingSpace::partition() const
{
    std::string const folder = m_path.getUTF8();
    if (!isFolder(folder))
        return {};
    std::string table;
    {
        // The lock covers only the copy of the name; the file is read without it.
        std::lock_guard lock(s_mountTableLock);
        table = s_mountTable;
    }
    std::ifstream mounts(table, std::ios::binary);
    if (!mounts)
        return {};
    std::string const resolved = resolveLinks(folder);
    if (resolved.empty())
        return {};
    std::stringstream text;
    text << mounts.rdbuf();
    std::vector<std::string> tokens;
    std::string token;
    while (text >> token)
        tokens.push_back(token);
    std::string device;
    std::size_t best = 0;
    // Each mount entry has six fields, device first and mount point second; an incomplete group at
    // the end is ignored.
    for (std::size_t line = 0; line + 6 <= tokens.size(); line += 6) {
        std::string const& candidate = tokens[line];
        std::string const& mountPoint = tokens[line + 1];
        // The longest matching mount point wins: for "/mnt/video/rec", "/mnt/video" beats "/".
        // Among equally long ones the later entry wins.
        if (resolved.compare(0, mountPoint.size(), mountPoint) == 0 && mountPoint.size() >= best &&
            candidate != "rootfs") {
            device = candidate;
            best = mountPoint.size();
        }
    }
    return dvr::UString::fromUTF8(device);
}

bool RecordingSpace::createDatabase()
{
    if (databaseExists())
        return true;
    dvr::UString const file = databasePath();
    if (file.empty())
        return false;
    dvrSharedObject<dvrDB_sql> const database =
        dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), file);
    if (!database.isValid())
        return false;
    dvrDBCustomQuery schema(dvr::service<RecordingStoreServices>().initialIndexSchema());
    if (!database->executeQuery(schema))
        return false;
    // The space takes on the database role only after the schema has been executed.
    m_isDatabaseDir = true;
    return true;
}

void RecordingSpace::updateProblems()
{
    clearProblems();
    bool const folderExists = m_fs->dirExists(m_path);
    // Without the folder the maximum is zero and any reservation would look too large, so a
    // missing folder is reported only as such.
    if (folderExists && m_reserved > maxAvailableForRecordings())
        addProblem(new InsufficientSpaceProblem(this));
    if (!folderExists)
        addProblem(new DirectoryNotFoundProblem(this));
    if (m_isDatabaseDir && !databaseExists())
        addProblem(new DatabaseNotCreatedProblem(this));
    // Compares the highest page number with the reservation: page 12 with 10 pages reserved is a
    // problem, page 10 is not.
    if (folderExists && spacePotentiallyUsed() > m_reserved)
        addProblem(new dsUnusedPagesProblem(this));
}

void RecordingSpace::receiveNotify(dvrNotifier*, dvrNotifyFlag)
{
    // Only a database space's maximum depends on the container's database sizes, so other spaces
    // need no new reservation. The kind of notice makes no difference.
    if (m_maxReserved && m_isDatabaseDir)
        reserveMax();
}
