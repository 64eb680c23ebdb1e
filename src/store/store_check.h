// dvr::StoreCheck: checks a recording space's index rows against the frame records in its page files,
// without changing either; used by the crash tests and by the vorelt-storecheck program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dvr {

// One row of the index's Datum table as the check reads it. Times in ms since 1970, sizes and offsets
// in bytes.
struct StoreRow {
    std::int64_t id = 0;
    std::int64_t timeMs = 0;
    std::int64_t bytes = 0;
    std::int64_t flags = 0;
    std::string codec;
    std::int64_t camera = 0;
    std::string partition;
    std::int64_t page = 0;
    std::int64_t offset = 0;

    // "a/vlx0003.tt@1234": where the row's record lies.
    std::string where() const;
};

// A row that does not name a complete record that says what the row says, and why.
struct StoreFault {
    StoreRow row;
    std::string reason;
};

// What a whole check found. When the index could not be read, error says why and nothing was checked.
struct StoreCheckResult {
    std::vector<StoreRow> rows; // every row, in id order
    std::vector<StoreFault> faults;
    std::string error;

    bool ok() const { return error.empty() && faults.empty(); }
    // One line: the rows checked and the broken ones, or the error.
    std::string summary() const;
};

// Checks the rows of one index database against the page files of the recording spaces under root
// ("a/vlx0000.tt", the layout of getCaptureFilePath under a root). The index is opened read-only and the page files
// only read: a check may run beside a recorder that writes them, and then sees the rows it committed.
// Each row must name a page file holding, at the row's offset, a valid frame header and extended
// header whose payload length, flags, codec, camera and capture time are the row's, with the whole
// payload in the file. For a row that stands for a group of frames only the group's first record, the
// one it names, is checked.
//
// A plain value; one object may be used by one thread at a time.
class StoreCheck {
public:
    StoreCheck(std::filesystem::path root, std::filesystem::path index);

    // The index files of a capture root: root/index.db when it exists, else every root/<space>/index.db
    // in name order; empty when there is none.
    static std::vector<std::filesystem::path> findIndexes(std::filesystem::path const& root);

    // Reads every row and checks each one.
    StoreCheckResult run() const;
    // Reads every row, in id order; none when the index cannot be opened or has no Datum table.
    std::optional<std::vector<StoreRow>> readRows(std::string* error = nullptr) const;
    // The rows that do not name their records, with why, reading each page file once per run of
    // rows on it.
    std::vector<StoreFault> checkRows(std::vector<StoreRow> const& rows) const;
    // The records that begin a group in the page files under root ("<letter>/vlxNNNN.tt") and that
    // no row names, each as the row its headers make (id 0): a page's records from its start, as long
    // as each is whole and plausible. What the writer left of a page's older round behind a newer
    // one, and a page recycled ahead of the writer, count as well: call it on a store whose ring has
    // not come round.
    std::vector<StoreRow> unindexedRecords(std::vector<StoreRow> const& rows) const;
    // Why the row does not name its record; empty when it does.
    std::string checkRow(StoreRow const& row) const;
    // The bytes of the record the row names (headers and payload, as long as the row's header says);
    // none when they cannot be read whole.
    std::optional<std::vector<unsigned char>> recordBytes(StoreRow const& row) const;

private:
    std::filesystem::path pagePath(StoreRow const& row) const;

    std::filesystem::path m_root;
    std::filesystem::path m_index;
};

} // namespace dvr
