// A folder of its own for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace dvr::testing {

// Creates a new empty folder under the system's temporary folder. Owned by one test on one thread;
// the destructor removes the folder recursively and ignores errors (a test may have removed it).
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return path_; }
    // The path of a name inside the folder; the file itself is not created.
    std::filesystem::path file(std::string const& name) const { return path_ / name; }
    // Writes bytes to a file inside the folder, creating missing parent folders; returns its path.
    std::filesystem::path write(std::string const& name, std::string const& bytes) const;
    // Reads a whole file; an empty string when it cannot be read.
    static std::string read(std::filesystem::path const& file);

private:
    std::filesystem::path path_;
};

} // namespace dvr::testing
