// Tests of page file handles: one shared descriptor per path, positioned reads and writes, the sweep.
#include "store/file.h"
#include "testing/file_size_limit.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTest++.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using dvr::UString;

namespace {

// Drives dvrFile against real files in temporary folders: opening and creating, positioned reads
// and writes, failures, and the sweep that closes descriptors no handle uses. Open descriptors are
// counted for the whole process, so a test that counts them first calls closeFiles, then takes the
// count as its baseline and compares later counts with it. Inner scopes end the handles' lives
// before a sweep that is meant to close their descriptors. Reads and writes with an explicit
// offset move the handle's position to the end of what they transferred, while a failed write
// leaves it where it was.
UString pathOf(std::filesystem::path const& path)
{
    return UString::fromUTF8(path.string());
}

} // namespace

SUITE(PageFile)
{
    TEST(HandlesOfOnePathShareOneDescriptorAndSeeEachOthersWrites)
    {
        dvr::testing::TempFolder folder;
        UString const path = pathOf(folder.file("vlx0000.tt"));
        dvrFile::closeFiles(); // what earlier tests left unused
        // Taken after the sweep, not before: a leftover descriptor counted here and closed by the
        // sweep at the end would make the last comparison one too low.
        std::int64_t const before = dvrFile::openFileCount();
        {
            dvrFile writer(path, false);
            dvrFile reader(path, false);
            CHECK(writer.ok() && reader.ok());
            CHECK_EQUAL(before + 1, dvrFile::openFileCount());

            std::string const text = "frame record bytes";
            // Writing 18 bytes at 4096 into an empty file leaves a gap in front of them, so the
            // size becomes 4114. The reader must report that size too, although the write went
            // through the other handle.
            CHECK_EQUAL(static_cast<int>(text.size()), writer.write(text.data(), text.size(), 4096));
            CHECK_EQUAL(4096u + text.size(), writer.tell());
            CHECK_EQUAL(4096u + text.size(), reader.getFileSize());

            std::string back(text.size(), '\0');
            CHECK_EQUAL(static_cast<int>(text.size()), reader.read(back.data(), back.size(), 4096));
            CHECK_EQUAL(text, back);
        }
        dvrFile::closeFiles();
        CHECK_EQUAL(before, dvrFile::openFileCount());
    }

    TEST(WrittenBytesReadBackAfterCloseAndReopen)
    {
        dvr::testing::TempFolder folder;
        UString const path = pathOf(folder.file("vlx0001.tt"));
        std::string const first = "first group";
        std::string const second = "second group";
        {
            dvrFile file(path, false);
            CHECK_EQUAL(static_cast<int>(first.size()), file.write(first.data(), first.size(), 0));
            // Continues at the handle's position.
            CHECK_EQUAL(static_cast<int>(second.size()), file.write(second.data(), second.size()));
        }
        // Closes the descriptor the first handle left behind, so the handle below has to open the
        // path again and the bytes cannot come from state kept with the old one.
        dvrFile::closeFiles();
        CHECK_EQUAL(first.size() + second.size(), dvrFile::getFileSize(path));

        dvrFile file(path, false);
        std::string back(first.size() + second.size(), '\0');
        CHECK_EQUAL(static_cast<int>(back.size()), file.read(back.data(), back.size(), 0));
        CHECK_EQUAL(first + second, back);
    }

    TEST(ANewFileIsCreatedEmptyWithOwnerWriteAndReadForAll)
    {
        dvr::testing::TempFolder folder;
        auto const file = folder.file("vlx0002.tt");
        // The process mask takes bits away from the mode a file is created with, so it is fixed
        // here to make the expected 0644 independent of the caller's environment. It belongs to
        // the whole process and is put back right after the file exists.
        mode_t const mask = ::umask(0022);
        {
            dvrFile handle(pathOf(file), false);
            CHECK(handle.ok());
        }
        ::umask(mask);
        CHECK(std::filesystem::exists(file));
        CHECK_EQUAL(0u, std::filesystem::file_size(file));
        struct stat status {};
        CHECK_EQUAL(0, ::stat(file.c_str(), &status));
        CHECK_EQUAL(0644u, status.st_mode & 0777u);
    }

    TEST(AFileInAMissingFolderIsNotOpenUntilTheFolderExists)
    {
        dvr::testing::TempFolder folder;
        UString const path = pathOf(folder.file("missing/vlx0000.tt"));
        {
            // Must exist before the handle, because the message is logged while the handle is
            // being constructed.
            dvr::testing::LogCapture log;
            dvrFile file(path, true);
            CHECK(!file.ok());
            CHECK(log.contains("Could not open file"));
            char byte = 'x';
            CHECK_EQUAL(-1, file.write(&byte, 1, 0));
            CHECK_EQUAL(-1, file.read(&byte, 1, 0));
            CHECK(!file.seek(0));
            CHECK_EQUAL(0u, file.getFileSize());
        }
        std::filesystem::create_directory(folder.file("missing"));
        // A new handle on the same path succeeds once the folder is there, so a failed open must
        // not be remembered for the path.
        dvrFile file(path, true);
        CHECK(file.ok());
    }

    TEST(ReadsFollowPositionAndStopAtTheEnd)
    {
        dvr::testing::TempFolder folder;
        std::string bytes(2000, '\0');
        // A period of 251 does not divide the round offsets used below, so a read from the wrong
        // hundred gives a different first byte: offset 1000 holds 247, offset 1100 holds 96.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 251);
        dvrFile file(pathOf(folder.write("vlx0003.tt", bytes)), false);
        char buffer[100];

        // Nothing to read: the seek still moves the position.
        CHECK_EQUAL(0, file.read(buffer, 0, 500));
        CHECK_EQUAL(500u, file.tell());

        CHECK_EQUAL(100, file.read(buffer, 100, 1000));
        // CurrentPosition continues at 1100, where the read from 1000 stopped, and ends at 1200.
        CHECK_EQUAL(100, file.read(buffer, 100, dvrFile::CurrentPosition));
        CHECK_EQUAL(static_cast<char>(1100 % 251), buffer[0]);
        CHECK_EQUAL(1200u, file.tell());

        // Past the end: the bytes that are there.
        CHECK_EQUAL(40, file.read(buffer, 100, 1960));
        CHECK_EQUAL(2000u, file.tell());
        CHECK_EQUAL(static_cast<char>(1999 % 251), buffer[39]);
    }

    TEST(SweepKeepsUnusedKeepOpenFilesThirtySeconds)
    {
        dvr::testing::TempFolder folder;
        dvr::FixedClock clock(dvrTime(1'700'000'000, 0));
        dvrFile::closeFiles(); // what earlier tests left unused
        std::int64_t const before = dvrFile::openFileCount();
        UString const kept = pathOf(folder.file("vlx0010.tt"));
        UString const plain = pathOf(folder.file("vlx0011.tt"));
        {
            dvrFile keepOpen(kept, true);
            dvrFile other(plain, false);
            // A second attach asking otherwise does not change the record's flag.
            dvrFile again(kept, false);
        }
        // The plain file goes at once. The other stays because its first handle asked to keep it
        // open, which the later handle passing false did not undo.
        dvrFile::closeFiles();
        CHECK_EQUAL(before + 1, dvrFile::openFileCount());

        // At exactly 30 s the file is still kept; one more second is needed before the sweep may
        // close it.
        clock.advance(dvrTime(30, 0));
        dvrFile::closeFiles();
        CHECK_EQUAL(before + 1, dvrFile::openFileCount());

        clock.advance(dvrTime(1, 0));
        dvrFile::closeFiles();
        CHECK_EQUAL(before, dvrFile::openFileCount());
    }

    TEST(ACopiedHandleKeepsTheFileOpen)
    {
        dvr::testing::TempFolder folder;
        dvrFile::closeFiles(); // what earlier tests left unused
        std::int64_t const before = dvrFile::openFileCount();
        UString const path = pathOf(folder.file("vlx0020.tt"));
        // On the heap so that the original can be destroyed while its copy lives on. The copy must
        // then hold the shared descriptor by itself and carry position 7 along.
        auto original = std::make_unique<dvrFile>(path, false);
        original->seek(7);
        dvrFile copy(*original);
        original.reset();
        dvrFile::closeFiles();
        CHECK(copy.ok());
        CHECK_EQUAL(7u, copy.tell());
        CHECK_EQUAL(before + 1, dvrFile::openFileCount());
    }

    TEST(AWriteCutShortByTheFileSizeLimitFailsAndIsNotCounted)
    {
        dvr::testing::TempFolder folder;
        dvrFile file(pathOf(folder.file("vlx0030.tt")), false);
        std::string const bytes(3000, 'f');
        CHECK_EQUAL(1000, file.write(bytes.data(), 1000, 0));

        // The kernel writes up to the limit (a short write) and refuses the rest.
        int result = 0;
        {
            // With 1000 bytes already in the file, 1048 of the 3000 still fit below the limit. The
            // write answers -1 all the same and the position stays at 1000, so a caller never
            // takes a partial write for a complete one.
            dvr::testing::FileSizeLimit const full(2048);
            result = file.write(bytes.data(), bytes.size(), dvrFile::CurrentPosition);
        }

        CHECK_EQUAL(-1, result);
        CHECK_EQUAL(1000u, file.tell());
        CHECK(!file.getLastError().empty());
    }
    TEST(PiecesAreWrittenInOrderAndAShortWriteInsideOneFails)
    {
        dvr::testing::TempFolder folder;
        dvrFile file(pathOf(folder.file("vlx0031.tt")), false);
        std::string const a = "ab", none, b = "cdef";
        // The empty piece adds nothing: 2 + 0 + 4 bytes from offset 5 end at 11.
        CHECK_EQUAL(6, file.writePieces({{a.data(), 2}, {none.data(), 0}, {b.data(), 4}}, 5));
        CHECK_EQUAL(11u, file.tell());
        std::string back(6, '\0');
        CHECK_EQUAL(6, file.read(back.data(), 6, 5));
        CHECK_EQUAL("abcdef", back);

        std::string const bytes(1000, 'p');
        int result = 0;
        {
            dvr::testing::FileSizeLimit const full(2048);
            // The pieces would end at 1011, 2011 and 3011, so the limit of 2048 cuts the third
            // after 37 bytes. The two complete pieces do not count either: the position remains
            // 11.
            result = file.writePieces({{bytes.data(), 1000}, {bytes.data(), 1000}, {bytes.data(), 1000}}, 11);
        }
        CHECK_EQUAL(-1, result);
        CHECK_EQUAL(11u, file.tell());
    }
}
