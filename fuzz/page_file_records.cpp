// Fuzzes the page-file reader over the bytes of a page file (the page files of an opened folder come
// from outside): the input is the file, whose chains of records are walked from its start and from
// the offset the first two bytes name. Every record the reader takes must pass the store's rule and
// lie where it was asked for; a payload read must succeed exactly when the record lies whole inside
// the file; a whole record read again by its known size must be judged the same.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "records/page_file_reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The input as a file of its own, in memory.
class MemoryFile {
public:
    MemoryFile(std::uint8_t const* data, std::size_t size) : m_fd(::memfd_create("page", MFD_CLOEXEC))
    {
        std::size_t done = 0;
        while (m_fd >= 0 && done < size) {
            ssize_t const wrote = ::write(m_fd, data + done, size - done);
            if (wrote <= 0)
                break;
            done += static_cast<std::size_t>(wrote);
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MemoryFile(MemoryFile const&) = delete;
    MemoryFile& operator=(MemoryFile const&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }
    bool ok() const { return m_fd >= 0; }

private:
    int const m_fd;
};

void walkFrom(dvrPageFileReader& reader, std::uint64_t offset, std::size_t size)
{
    std::uint64_t expected = offset;
    std::vector<unsigned char> payload;
    std::vector<unsigned char> whole;
    auto const visit = [&](dvrPageFileReader::Headers const& headers) {
        FUZZ_CHECK(headers.isRecord());
        FUZZ_CHECK(headers.offset == expected);
        FUZZ_CHECK(dvrStoredRecord::plausible(headers.bytes.data(), headers.offset, UINT64_MAX).has_value());
        FUZZ_CHECK(headers.record.head.length <= dvrImageHeader::MAX_LENGTH);
        bool const inside = headers.end() <= size;
        FUZZ_CHECK(reader.holdsWhole(headers) == inside);
        payload.assign(inside ? headers.record.head.length : 0, 0);
        dvrPageFileReader::Outcome const read = reader.readPayload(headers, payload.data());
        FUZZ_CHECK((read == dvrPageFileReader::Outcome::Record) == inside);
        if (!inside)
            return false;
        whole.assign(static_cast<std::size_t>(headers.record.size), 0);
        FUZZ_CHECK(reader.readKnownRecord(headers.offset, headers.record.size, whole.data()) ==
                   dvrPageFileReader::Outcome::Record);
        expected = headers.end();
        return true;
    };
    dvrPageFileReader::ChainEnd const end = reader.walkChain(offset, 64, visit);
    FUZZ_CHECK(end.offset <= expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    MemoryFile const file(data, size);
    if (!file.ok())
        return 0;
    dvrPageFileReader reader;
    FUZZ_CHECK(reader.open(file.path()));
    FUZZ_CHECK(reader.size() == size);
    walkFrom(reader, 0, size);
    if (size >= 2)
        walkFrom(reader, std::uint64_t{data[0]} | (std::uint64_t{data[1]} << 8), size);
    return 0;
}
