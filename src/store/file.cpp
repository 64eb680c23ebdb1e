// Page file handles: the process-wide open-file table, positioned reads and writes, the sweep.
#include "store/file.h"

#include "runtime/statistic.h"
#include "store/file_calls.h"
#include "tools/time.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <algorithm>
#include <climits>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

std::mutex s_dvrOpenFileCountCS;

dvr::Statistic& openFileStatistic()
{
    static dvr::Statistic statistic(dvr::US("Files open (dvrOpenFile)"), dvr::UString(), 0);
    return statistic;
}

dvr::UString systemErrorText(int code)
{
    return dvr::UString::fromUTF8(std::error_code(code, std::generic_category()).message());
}

} // namespace

// One open descriptor, shared by every handle of one path through dvrSharedObject handles; the last
// handle closes it. The mutex makes each positioned read or write and each size query one step.
class dvrOpenFile {
public:
    dvrOpenFile(dvr::UString const& path, bool keepOpen) : m_keepOpen(keepOpen), m_lastUse(dvrTime::now().secs())
    {
        m_fd = dvr::service<dvr::StoreFileCalls>().open(path.getLegacy().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            m_openError = errno;
            return;
        }
        std::lock_guard lock(s_dvrOpenFileCountCS);
        openFileStatistic() += 1;
    }

    ~dvrOpenFile()
    {
        if (m_fd < 0)
            return;
        dvr::service<dvr::StoreFileCalls>().close(m_fd);
        std::lock_guard lock(s_dvrOpenFileCountCS);
        openFileStatistic() -= 1;
    }

    dvrOpenFile(dvrOpenFile const&) = delete;
    dvrOpenFile& operator=(dvrOpenFile const&) = delete;

    int fd() const { return m_fd; }
    // The system's error number when opening failed.
    int openError() const { return m_openError; }
    bool keepOpen() const { return m_keepOpen; }
    void touch() { m_lastUse.store(dvrTime::now().secs()); }
    std::int32_t lastUse() const { return m_lastUse.load(); }
    std::mutex& mutex() { return m_mutex; }

private:
    int m_fd = -1;
    int m_openError = 0;
    bool const m_keepOpen;
    std::atomic<std::int32_t> m_lastUse; // seconds since 1970
    std::mutex m_mutex;
};

namespace {

// The open-file table: one entry per path that was ever attached; an empty handle where the last open
// failed. Lives for the whole process.
struct OpenFileTable {
    std::mutex mutex; // s_openFilesMutex
    std::map<dvr::UString, dvrSharedObject<dvrOpenFile>> files;
};

OpenFileTable& openFiles()
{
    static OpenFileTable* const table = new OpenFileTable; // never destroyed: handles may outlive exit
    return *table;
}

} // namespace

dvrFile::dvrFile(dvr::UString const& path, bool keepOpen)
{
    Create(path, keepOpen);
}

dvrFile::dvrFile(dvrFile const& other)
    : m_lastError(other.m_lastError), m_lastErrorCode(other.m_lastErrorCode), m_path(other.m_path), m_openFile(other.m_openFile),
      m_position(other.m_position)
{
}

dvrFile& dvrFile::operator=(dvrFile const& other)
{
    if (this == &other)
        return *this;
    m_lastError = other.m_lastError;
    m_lastErrorCode = other.m_lastErrorCode;
    m_path = other.m_path;
    m_openFile = other.m_openFile;
    m_position = other.m_position;
    return *this;
}

dvrFile::~dvrFile()
{
    if (m_openFile.isValid())
        m_openFile->touch();
}

void dvrFile::Create(dvr::UString const& path, bool keepOpen)
{
    m_path = path;
    int openError = 0;
    {
        // Opened under the table's lock, so that one path is never opened twice at once.
        OpenFileTable& table = openFiles();
        std::lock_guard lock(table.mutex);
        dvrSharedObject<dvrOpenFile>& entry = table.files[path];
        if (!entry.isValid()) {
            auto* const file = new dvrOpenFile(path, keepOpen);
            openError = file->openError();
            if (file->fd() < 0)
                delete file;
            else
                entry.attach(file);
        }
        m_openFile = entry;
    }
    if (openError != 0)
        wxLogError(wxGetTranslation("[FILESYSTEM] Could not open file %s: %s!"), path.getWX(),
                   systemErrorText(openError).getWX());
    closeFiles();
}

void dvrFile::setLastError(int code)
{
    m_lastErrorCode = code;
    m_lastError = systemErrorText(code);
}

bool dvrFile::ok() const
{
    return m_openFile.isValid() && m_openFile->fd() >= 0;
}

bool dvrFile::seek(std::uint32_t offset)
{
    if (!ok())
        return false;
    m_position = offset;
    return true;
}

std::int32_t dvrFile::read(void* buffer, std::uint32_t size, std::uint32_t offset)
{
    if (!ok())
        return -1;
    std::lock_guard lock(m_openFile->mutex());
    seek(offset == CurrentPosition ? m_position : offset);
    if (static_cast<std::int32_t>(size) <= 0)
        return 0;
    auto* const bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t done = 0;
    // A regular file gives short counts only at its end; the bound keeps a file that yields nothing
    // but never reports its end from holding the lock.
    for (int call = 0; call < 1000 && done < size; ++call) {
        errno = 0;
        ssize_t const got = ::pread(m_openFile->fd(), bytes + done, size - done, off_t{m_position} + done);
        int const code = got < 0 ? errno : 0;
        setLastError(code);
        if (got < 0) {
            if (code == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break; // the end of the file: every further call would give 0 as well
        done += static_cast<std::uint32_t>(got);
    }
    m_position += done;
    return static_cast<std::int32_t>(done);
}

std::int32_t dvrFile::write(void const* data, std::uint32_t size, std::uint32_t offset)
{
    if (!ok())
        return -1;
    std::lock_guard lock(m_openFile->mutex());
    seek(offset == CurrentPosition ? m_position : offset);
    if (static_cast<std::int32_t>(size) <= 0) {
        setLastError(0);
        return 0;
    }
    auto const* const bytes = static_cast<unsigned char const*>(data);
    std::uint32_t done = 0;
    while (done < size) {
        errno = 0;
        ssize_t const wrote = dvr::service<dvr::StoreFileCalls>().pwrite(m_openFile->fd(), bytes + done, size - done, off_t{m_position} + done);
        int const code = wrote < 0 ? errno : 0;
        if (wrote < 0 && code == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that makes no progress is a failure too (the disk gives no room).
            setLastError(wrote < 0 ? code : ENOSPC);
            return -1;
        }
        done += static_cast<std::uint32_t>(wrote);
    }
    setLastError(0);
    m_position += done;
    return static_cast<std::int32_t>(done);
}

std::int32_t dvrFile::writePieces(std::vector<std::pair<void const*, std::uint32_t>> const& pieces,
                                  std::uint32_t offset)
{
    if (!ok())
        return -1;
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    std::uint64_t total = 0;
    for (auto const& [data, size] : pieces)
        if (size > 0) {
            vectors.push_back(iovec{const_cast<void*>(data), size});
            total += size;
        }
    if (total > 0x7FFFFFFF)
        return -1;
    std::lock_guard lock(m_openFile->mutex());
    std::size_t first = 0;
    std::uint64_t done = 0;
    while (first < vectors.size()) {
        int const count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
        errno = 0;
        ssize_t const wrote = dvr::service<dvr::StoreFileCalls>().pwritev(m_openFile->fd(), vectors.data() + first, count, off_t{offset} + static_cast<off_t>(done));
        int const code = wrote < 0 ? errno : 0;
        if (wrote < 0 && code == EINTR)
            continue;
        if (wrote <= 0) {
            setLastError(wrote < 0 ? code : ENOSPC);
            return -1;
        }
        done += static_cast<std::uint64_t>(wrote);
        // A short write: skip what went out and continue inside the piece it stopped in.
        std::size_t left = static_cast<std::size_t>(wrote);
        while (first < vectors.size() && left >= vectors[first].iov_len)
            left -= vectors[first++].iov_len;
        if (first < vectors.size() && left > 0) {
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
            vectors[first].iov_len -= left;
        }
    }
    setLastError(0);
    m_position = offset + static_cast<std::uint32_t>(done);
    return static_cast<std::int32_t>(done);
}

bool dvrFile::sync()
{
    if (!ok())
        return false;
    std::lock_guard lock(m_openFile->mutex());
    int const result = dvr::service<dvr::StoreFileCalls>().fdatasync(m_openFile->fd());
    setLastError(result == 0 ? 0 : errno);
    return result == 0;
}

void dvrFile::startWriteBack(std::uint32_t offset, std::uint32_t size)
{
    if (!ok() || size == 0)
        return;
    // The descriptor is only read here: no lock is needed for a call that changes no file state.
    ::sync_file_range(m_openFile->fd(), off_t{offset}, off_t{size}, SYNC_FILE_RANGE_WRITE);
}

bool dvrFile::truncate(std::uint32_t size)
{
    if (!ok())
        return false;
    std::lock_guard lock(m_openFile->mutex());
    struct stat status {};
    if (::fstat(m_openFile->fd(), &status) != 0) {
        setLastError(errno);
        return false;
    }
    if (status.st_size <= off_t{size}) {
        setLastError(0);
        return true;
    }
    int result = 0;
    do
        result = dvr::service<dvr::StoreFileCalls>().ftruncate(m_openFile->fd(), off_t{size});
    while (result < 0 && errno == EINTR);
    setLastError(result < 0 ? errno : 0);
    return result == 0;
}

std::uint32_t dvrFile::getFileSize()
{
    if (!ok())
        return 0;
    std::lock_guard lock(m_openFile->mutex());
    struct stat status {};
    if (::fstat(m_openFile->fd(), &status) != 0)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(status.st_size));
}

std::uint32_t dvrFile::getFileSize(dvr::UString const& path)
{
    struct stat status {};
    if (::stat(path.getLegacy().c_str(), &status) != 0)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(status.st_size));
}

void dvrFile::closeFiles()
{
    std::int32_t const now = dvrTime::now().secs();
    // Records that lose their last handle here are destroyed after the table's lock is let go.
    std::vector<dvrSharedObject<dvrOpenFile>> closing;
    OpenFileTable& table = openFiles();
    std::lock_guard lock(table.mutex);
    for (auto entry = table.files.begin(); entry != table.files.end();) {
        dvrSharedObject<dvrOpenFile> const& file = entry->second;
        bool const unused = file.referenceCount() == 1;
        bool const kept = unused && file->keepOpen() && now - file->lastUse() <= KeepOpenSeconds;
        if (unused && !kept) {
            closing.push_back(file);
            entry = table.files.erase(entry);
        } else {
            ++entry;
        }
    }
}

std::int64_t dvrFile::openFileCount()
{
    std::lock_guard lock(s_dvrOpenFileCountCS);
    return openFileStatistic().get();
}
