// Fuzzes the read of the bookmark folder at start-up: one file of a fuzzed name and content goes
// through the folder reader. The file must either be skipped or load under the time its name reads as,
// with the text the decoder gives; a text read must write and read back unchanged.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "playback/bookmark.h"
#include "playback/bookmark_collection.h"
#include "playback/bookmark_file.h"
#include "text/ustring.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// One folder for the whole run, in memory where possible.
std::string const& folder()
{
    static std::string const path = [] {
        std::string pattern =
            (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-bookmarks-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern;
    }();
    return path;
}

// A name the file system takes: no "/" or NUL, at most 200 bytes, then the bookmark extension.
std::string fileName(std::string stem)
{
    if (stem.size() > 200)
        stem.resize(200);
    for (char& c : stem)
        if (c == '/' || c == '\0')
            c = '_';
    return stem + std::string(dvr::bookmark_file::sc_extension);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    std::string const name = fileName(provider.ConsumeRandomLengthString(256));
    std::string const bytes = provider.ConsumeRemainingBytesAsString();

    std::optional<dvr::UString> const text = dvr::bookmark_file::decodeText(bytes);
    if (text) {
        std::optional<dvr::UString> const back = dvr::bookmark_file::decodeText(dvr::bookmark_file::encodeText(*text));
        FUZZ_CHECK(back && back->getUTF8() == text->getUTF8());
    }

    std::error_code error;
    std::filesystem::path const file = std::filesystem::path(folder()) / name;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    {
        dvrBookmarkCollection const collection(dvr::UString::fromUTF8(folder()));
        bool const taken =
            dvr::bookmark_file::isBookmarkFileName(name) && text && bytes.size() <= dvr::bookmark_file::sc_maxFileBytes;
        FUZZ_CHECK(collection.getBookmarks().size() == (taken ? 1u : 0u));
        if (taken) {
            dvrBookmark const& bookmark = collection.getBookmarks().begin()->second;
            FUZZ_CHECK(bookmark.getTime() == dvr::bookmark_file::timeFromName(name));
            FUZZ_CHECK(bookmark.getDescription().getUTF8() == text->getUTF8());
        }
    }
    std::filesystem::remove(file, error);
    return 0;
}
