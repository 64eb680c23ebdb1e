// Tests of reading byte ranges of files and of the messages of its failures.
#include "text/file_reading.h"

#include "text/ustring.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

dvr::UString readingPathOf(std::filesystem::path const& file)
{
    return dvr::UString::fromUTF8(file.string());
}

bool loggedError(dvr::testing::LogCapture const& log, std::string const& text)
{
    for (auto const& message : log.messages())
        if (message.level == wxLOG_Error && message.text.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

SUITE(FileReading)
{
    TEST(ReadsTheAskedRange)
    {
        dvr::testing::TempFolder folder;
        std::string bytes(507, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 13 + 1); // zero and high bytes included
        auto const file = readingPathOf(folder.write("data.bin", bytes));

        struct Case {
            char const* name;
            int offset;
            int length;
            std::string expected;
        } const cases[] = {
            {"whole file", 0, -1, bytes},
            {"from 15 to the end", 15, -1, bytes.substr(15)},
            {"five from 15", 15, 5, bytes.substr(15, 5)},
            {"nothing", 100, 0, ""},
            {"more than there is", 0, 1000000, bytes},
            {"huge from near the end", 500, INT_MAX, bytes.substr(500)},
            {"at the end", 507, -1, ""},
            {"past the end", 600, 10, ""},
        };
        dvr::testing::LogCapture log;
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, dvr::readFile(file, c.offset, c.length));
        CHECK(log.messages().empty());
    }

    TEST(BadRangesGiveNothing)
    {
        dvr::testing::TempFolder folder;
        auto const file = readingPathOf(folder.write("data.bin", std::string(50, 'x')));
        struct Case {
            char const* name;
            int offset;
            int length;
        } const cases[] = {
            {"negative offset", -5, 10}, {"length below -1", 0, -2}, {"to the end from past it", 60, -1}};
        for (Case const& c : cases) {
            dvr::testing::LogCapture log;
            CHECK_CASE_EQUAL(c.name, std::string(), dvr::readFile(file, c.offset, c.length));
            CHECK_CASE(c.name, loggedError(log, "Invalid byte range"));
        }
    }

    TEST(MissingPathOrFolderIsNotFound)
    {
        dvr::testing::TempFolder folder;
        for (auto const& path : {folder.file("missing"), folder.path()}) {
            dvr::testing::LogCapture log;
            CHECK_CASE_EQUAL(path.string(), std::string(), dvr::readFile(readingPathOf(path), 0, -1));
            CHECK_CASE(path.string(), loggedError(log, "readFile: " + path.string() + ": File not found"));
        }
    }

    TEST(OnlyRegularFilesOfBoundedSizeAreReadWhole)
    {
        dvr::testing::TempFolder folder;
        folder.write("small", "0123456789");
        folder.write("empty", "");
        std::filesystem::create_directory(folder.file("folder"));
        REQUIRE CHECK_EQUAL(0, ::mkfifo(folder.file("fifo").c_str(), 0600));
        std::filesystem::create_symlink("/dev/zero", folder.file("zero"));
        std::filesystem::create_symlink(folder.file("small"), folder.file("link"));
        // A sparse file of 3 GiB: its length does not fit an int.
        {
            int const fd = ::open(folder.file("huge").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            REQUIRE CHECK(fd >= 0);
            CHECK_EQUAL(0, ::ftruncate(fd, off_t(3) << 30));
            ::close(fd);
        }

        using Status = dvr::WholeFile::Status;
        struct Case {
            char const* name;
            std::size_t limit;
            Status status;
            std::string bytes;  // when read
            char const* reason; // when refused
        } const cases[] = {
            {"small", 10, Status::Read, "0123456789", ""},
            {"empty", 10, Status::Read, "", ""},
            {"link", 100, Status::Read, "0123456789", ""},
            {"missing", 10, Status::Missing, "", ""},
            {"small/below a file", 10, Status::Missing, "", ""},
            {"small", 9, Status::Refused, "", "is larger than 9 bytes"},
            {"huge", dvr::wholeFileLimit, Status::Refused, "", "is larger than 67108864 bytes"},
            {"folder", 10, Status::Refused, "", "is a folder"},
            {"fifo", 10, Status::Refused, "", "is a FIFO, not a regular file"},
            {"zero", 10, Status::Refused, "", "is a device, not a regular file"},
        };
        dvr::testing::LogCapture log;
        for (Case const& c : cases) {
            std::filesystem::path const file = folder.file(c.name);
            dvr::WholeFile const got = dvr::readRegularFile(readingPathOf(file), c.limit);
            CHECK_CASE(c.name, got.status == c.status);
            CHECK_CASE_EQUAL(c.name, c.bytes, got.bytes);
            if (c.status == Status::Refused)
                CHECK_CASE_EQUAL(c.name, file.string() + ": " + c.reason, got.error.getUTF8());
        }
        CHECK(log.messages().empty());

        // The byte-range reader refuses the same without hanging or allocating the whole length, and
        // the whole-file reader logs why.
        CHECK_EQUAL(std::string(), dvr::readFile(readingPathOf(folder.file("fifo")), 0, -1));
        CHECK(loggedError(log, ": Not a regular file"));
        CHECK_EQUAL(std::string(), dvr::readFile(readingPathOf(folder.file("huge")), 0, -1));
        CHECK(loggedError(log, "huge: Invalid byte range"));
        CHECK_EQUAL(std::string(4, '\0'), dvr::readFile(readingPathOf(folder.file("huge")), INT_MAX, 4));
        CHECK_EQUAL(std::string(), dvr::readWholeFile(readingPathOf(folder.file("folder"))));
        CHECK(loggedError(log, "folder: is a folder"));
    }

    TEST(UnopenableFileLogsASystemError)
    {
        dvr::testing::TempFolder folder;
        auto const file = readingPathOf(folder.write("data.bin", "abc"));

        // With every descriptor below the limit taken the file exists but cannot be opened.
        rlimit saved{};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit small = saved;
        small.rlim_cur = 64;
        ::setrlimit(RLIMIT_NOFILE, &small);
        std::vector<int> taken;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);

        std::string result;
        std::vector<dvr::testing::LogCapture::Message> messages;
        {
            dvr::testing::LogCapture log;
            result = dvr::readFile(file, 0, -1);
            messages = log.messages();
        }
        for (int fd : taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved);

        CHECK_EQUAL(std::string(), result);
        bool found = false;
        for (auto const& message : messages)
            if (message.level == wxLOG_Error && message.text.find(": File could not be opened") != std::string::npos &&
                message.text.find("(error 24: ") != std::string::npos)
                found = true;
        CHECK(found);
    }
}
