// The entity file: loading the tree at start, deferred saving on the task scheduler, and the plain
// writer of settings-kind files.
#include "objects/entity_file.h"

#include "objects/core_services.h"
#include "objects/entity_manager.h"
#include "objects/entity_parser.h"
#include "objects/entity_serializer.h"
#include "objects/error.h"
#include "objects/main_loop.h"
#include "runtime/task.h"
#include "runtime/task_scheduler.h"
#include "text/checksum_file.h"
#include "text/file_reading.h"
#include "tools/time.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <utility>

dvrEntitySynchronizer_file* g_entityManagerWriter = nullptr;

namespace {

std::string const g_byteOrderMark = "\xEF\xBB\xBF";

// The save of one synchroniser, queued on the scheduler. It forgets its owner when the owner goes
// (DVR_NOTIFY_DESTROYED of the owner's notifier), waiting for a save that is running, so a save never
// runs on a destroyed synchroniser; a queued task whose owner is gone does nothing.
class EntitySaveTask : public dvr::Task, public dvrObserver {
public:
    explicit EntitySaveTask(dvrEntitySynchronizer_file* owner)
        : dvr::Task(0), m_owner(owner), m_ownerNotifier(static_cast<dvrNotifier*>(owner))
    {
        m_ownerNotifier->addObserver(this, DVR_NOTIFY_DESTROYED);
    }

    ~EntitySaveTask() override { detachNotifiers(); }

    void execute() override
    {
        dvrReadOnlyMutexLocker const lock(m_ownerLock);
        if (m_owner != nullptr)
            m_owner->saveNow();
    }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override
    {
        if (flag != DVR_NOTIFY_DESTROYED || notifier != m_ownerNotifier)
            return;
        dvrMutexLocker const lock(m_ownerLock);
        m_owner = nullptr;
    }

private:
    dvrMutex m_ownerLock{true};
    dvrEntitySynchronizer_file* m_owner; // guarded by m_ownerLock; not owned
    dvrNotifier* const m_ownerNotifier;
};

// Writes all of bytes to a new file at path and flushes it to disk; false with errno set on failure.
bool writeDurably(std::string const& path, std::string const& bytes)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t const n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int const error = n < 0 ? errno : EIO;
            ::close(fd);
            errno = error;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int const error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    return ::close(fd) == 0;
}

// Flushes the folder's entry of a renamed file; a failure only weakens durability and is ignored.
void syncFolderOf(std::string const& path)
{
    std::size_t const slash = path.find_last_of('/');
    std::string const folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Raises or resolves the writer's system error. A save that runs while start-up or shut-down holds
// the manager's mutex for writing on another thread (that thread may be waiting for this save)
// reports nothing, rather than wait for it.
void reportWrite(dvr::UString const& fileName, boost::optional<dvr::UString> const& failure)
{
    bool locked = false;
    dvrMutexLocker const lock(g_entityManagerMutex, &locked, true);
    if (!locked)
        return;
    dvrEntityManager* const manager = dvr::getEntityManager();
    if (manager == nullptr)
        return;
    dvr::UString const id = dvr::UString("settingsfilefail-") + fileName;
    if (failure)
        dvr::systemError(id, *failure, fileName, nullptr, manager);
    else
        dvr::resolveSystemError(id, manager);
}

} // namespace

dvrEntitySynchronizer_file::dvrEntitySynchronizer_file(dvr::UString const& fileName,
                                                       boost::optional<dvr::LoginState> const& user)
    : dvrEntitySynchronizerOutput(dvrEntityPath(), dvrEntityPath(), true, user), m_lastSave(dvrTime::now().secs()),
      m_fileName(fileName)
{
    m_saveTask = dvrSharedObject<dvr::Task>(new EntitySaveTask(this));
    setWriteHeader(false);

    // The rows applied below reach this object as changes and mark the file dirty, so the first save
    // rewrites the file only when the tree no longer matches it.
    dvr::UString const text = dvr::UString::fromUTF8(dvr::readWholeFile(m_fileName));
    std::string const& bytes = text.getLegacy();
    parseEntityCmd(bytes.c_str(), static_cast<unsigned>(bytes.size()), boost::none, m_localPrefix, m_remotePrefix,
                   nullptr);

    if (dvrNotifier* const tick = dvr::mainLoop().interfaceNotifier())
        tick->addObserver(this, DVR_NOTIFY_REFRESH);
}

dvrEntitySynchronizer_file::~dvrEntitySynchronizer_file()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    detachNotifiers();
    m_saveTask = dvrSharedObject<dvr::Task>();
    saveNow();
}

void dvrEntitySynchronizer_file::saveNow()
{
    {
        std::lock_guard const lock(m_dirtyLock);
        m_dirty = false;
        m_lastSave = dvrTime::now().secs();
    }
    std::ostringstream rows;
    dvrLocalEntitySerializer serializer(rows, "+", "=", "\n", m_localPrefix, m_remotePrefix);
    {
        dvrReadOnlyMutexLocker const lock(m_lock);
        if (m_watched != nullptr)
            m_watched->for_each(serializer);
    }
    dvr::UString const text = dvr::UString::fromLegacy(rows.str());
    if (!dvr::coreServices().writeSettings(m_fileName, text, true))
        dvr::writeSettingsFile(m_fileName, text);
}

void dvrEntitySynchronizer_file::sendData(char const* /*rows*/, dvr::UString const& /*key*/)
{
    std::lock_guard const lock(m_dirtyLock);
    m_dirty = true;
}

boost::optional<dvr::UString> dvrEntitySynchronizer_file::getRemoteId() const
{
    return boost::none;
}

void dvrEntitySynchronizer_file::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrEntitySynchronizerOutput::receiveNotify(notifier, flag, data);
    if (flag != DVR_NOTIFY_REFRESH)
        return;
    {
        std::lock_guard const lock(m_dirtyLock);
        if (!m_dirty || m_lastSave + 1 >= dvrTime::now().secs())
            return;
    }
    dvrSharedObject<dvr::Task> const task = m_saveTask;
    if (!task || task->executing())
        return;
    if (dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler())
        scheduler->pushTask(task);
}

namespace dvr {

bool writeSettingsFile(UString const& fileName, UString const& text)
{
    // One writer at a time: saves of one file never interleave.
    static std::mutex writeLock;
    std::lock_guard const lock(writeLock);

    std::string const& path = fileName.getUTF8();
    std::string current = dvr::readWholeFile(fileName);
    if (current.starts_with(g_byteOrderMark))
        current.erase(0, g_byteOrderMark.size());
    if (::access(path.c_str(), F_OK) == 0 && current == text.getUTF8())
        return true;

    std::string const content = g_byteOrderMark + text.getUTF8();
    std::string const temporary = path + ".tmp";
    if (!writeDurably(temporary, content) || ::rename(temporary.c_str(), path.c_str()) != 0) {
        UString const failure = UString::fromLegacy(std::error_code(errno, std::generic_category()).message());
        ::unlink(temporary.c_str());
        reportWrite(fileName, failure);
        return false;
    }
    syncFolderOf(path);
    if (writeSHA1sumFileForContent(fileName, content))
        reportWrite(fileName, boost::none);
    return true;
}

void deleteEntityManagerWriter()
{
    dvrEntitySynchronizer_file* writer = nullptr;
    {
        dvrMutexLocker const lock(g_entityManagerMutex);
        writer = std::exchange(g_entityManagerWriter, nullptr);
    }
    delete writer;
}

} // namespace dvr
