// Checking a recording space's index rows against the frame records in its page files.
#include "store/store_check.h"

#include "records/page_file_reader.h"
#include "tools/image_headers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>

namespace dvr {

namespace {

// Compares what an index says about each recorded frame with the headers stored at the place it
// names, and reports mismatches as text. Rows are read from SQLite into memory first, and the
// database is closed before any page file is opened. Whole-list checks share one page reader
// across rows, and an empty reason means the row agrees. The opposite direction walks the page
// files and returns group starts that no row names. Payload bytes are read only when a caller asks
// for a record's bytes; the checks compare sizes and header fields.
constexpr std::size_t headersSize = dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE;

// Copies the column, since SQLite's pointer lasts only until the next step or finalize. A NULL
// column becomes an empty string, because building a std::string from a null pointer is undefined.
std::string text(sqlite3_stmt* statement, int column)
{
    unsigned char const* value = sqlite3_column_text(statement, column);
    return value == nullptr ? std::string() : std::string(reinterpret_cast<char const*>(value));
}

// Where the row's fields are not those of the headers: the differences, "; "-separated.
std::string differences(StoreRow const& row, dvrImageHeader const& head, dvrExtendedImageHeader const& extended)
{
    std::string out;
    auto add = [&out](std::string const& field, std::string const& record, std::string const& inRow) {
        out += (out.empty() ? "" : "; ") + field + " " + record + " in the record, " + inRow + " in the row";
    };
    if (head.length != row.bytes)
        add("payload length", std::to_string(head.length), std::to_string(row.bytes));
    if (head.flags != row.flags)
        add("flags", std::to_string(head.flags), std::to_string(row.flags));
    // The index keeps a code shorter than four characters without its zero bytes.
    std::string const codec(head.codec.data(), strnlen(head.codec.data(), head.codec.size()));
    if (codec != row.codec)
        add("codec", "\"" + codec + "\"", "\"" + row.codec + "\"");
    if (extended.getCameraID().toInt64() != row.camera)
        add("camera", std::to_string(extended.getCameraID().toInt64()), std::to_string(row.camera));
    // Seconds are widened to 64 bits before the multiplication so that it cannot overflow a
    // narrower type. Microseconds are truncated, not rounded: 1700000000 s and 123999 µs give
    // 1700000000123.
    std::int64_t const timeMs = std::int64_t{extended.timestamp.tv_sec} * 1000 + extended.timestamp.tv_usec / 1000;
    if (timeMs != row.timeMs)
        add("capture time", std::to_string(timeMs), std::to_string(row.timeMs));
    return out;
}

std::string checkRowWith(dvrPageFileReader& reader, StoreRow const& row, std::filesystem::path const& page)
{
    // Comes before anything is opened: an empty partition would make the page path start with a
    // slash, which replaces the root when joined. It also keeps the offset non-negative for the
    // unsigned cast below.
    if (row.partition.size() != 1 || row.partition[0] < 'a' || row.partition[0] > 'z' || row.page < 0 ||
        row.page > 0xFFFF || row.offset < 0 || row.offset > 0xFFFFFFFFLL)
        return "the row names no place in a recording space";
    // Rows come mostly in the order of their records: the reader keeps the last page file open.
    if (!reader.open(page.string()))
        return "its page file is missing or unreadable";
    std::uint64_t const size = reader.currentSize();
    auto const offset = static_cast<std::uint64_t>(row.offset);
    // The offset fits in 32 bits here, so the 64-bit sum cannot wrap. With 252 header bytes and a
    // file of 1000, offset 748 still passes and 749 does not.
    if (offset + headersSize > size)
        return "the row lies past the end of its page file (" + std::to_string(size) + " bytes)";
    // Judged as a record that could lie anywhere, so that a record cut short is told apart.
    dvrPageFileReader::Headers const headers = reader.readHeaders(offset);
    if (headers.outcome == dvrPageFileReader::Outcome::NoRecord)
        return "no valid record header at its offset";
    if (!headers.isRecord())
        return "its record headers cannot be read";
    dvrStoredRecord const& record = headers.record;
    // Only the headers have been read, so the payload's presence is judged by size. In a file of
    // 1000 bytes, a 700-byte record at 400 is reported as 600 of 700.
    if (offset + record.size > size)
        return "its record is cut short: " + std::to_string(size - offset) + " of " + std::to_string(record.size) +
               " bytes in the file";
    return differences(row, record.head, record.extended);
}

} // namespace

std::string StoreRow::where() const
{
    char number[24];
    // Pads the page to at least four digits: 3 gives vlx0003.tt, 12345 gives vlx12345.tt.
    // pagePath() builds on this text, so a change of format here also changes which file is
    // opened.
    std::snprintf(number, sizeof number, "vlx%04lld.tt", static_cast<long long>(page));
    return partition + "/" + number + "@" + std::to_string(offset);
}

std::string StoreCheckResult::summary() const
{
    if (!error.empty())
        return "index not checked: " + error;
    return std::to_string(rows.size()) + " rows checked, " + std::to_string(faults.size()) + " broken";
}

StoreCheck::StoreCheck(std::filesystem::path root, std::filesystem::path index)
    : m_root(std::move(root)), m_index(std::move(index))
{
}

std::vector<std::filesystem::path> StoreCheck::findIndexes(std::filesystem::path const& root)
{
    // Passing an error code makes a root that is missing or cannot be opened give an empty list
    // instead of an exception.
    std::error_code error;
    if (std::filesystem::is_regular_file(root / "index.db", error))
        return {root / "index.db"};
    std::vector<std::filesystem::path> found;
    for (auto const& entry : std::filesystem::directory_iterator(root, error))
        if (entry.is_directory(error) && std::filesystem::is_regular_file(entry.path() / "index.db", error))
            found.push_back(entry.path() / "index.db");
    // Directory iteration has no defined order; sorting makes the answer repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

StoreCheckResult StoreCheck::run() const
{
    StoreCheckResult result;
    // A failed read leaves its reason in result.error, which makes ok() false although no faults
    // are listed.
    std::optional<std::vector<StoreRow>> rows = readRows(&result.error);
    if (!rows)
        return result;
    result.rows = std::move(*rows);
    dvrPageFileReader reader;
    for (StoreRow const& row : result.rows) {
        std::string reason = checkRowWith(reader, row, pagePath(row));
        if (!reason.empty())
            result.faults.push_back(StoreFault{row, std::move(reason)});
    }
    return result;
}

std::optional<std::vector<StoreRow>> StoreCheck::readRows(std::string* error) const
{
    auto fail = [error](std::string const& why) {
        if (error != nullptr)
            *error = why;
        return std::nullopt;
    };
    sqlite3* db = nullptr;
    // Read-only, and never made when missing; a recorder writing the index meanwhile waits for no one.
    if (sqlite3_open_v2(m_index.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message belongs to that
        // handle, so it is copied before the close, which is still needed and accepts null.
        std::string const why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return fail("cannot open " + m_index.string() + ": " + why);
    }
    // Waits up to five seconds for a lock held by another connection before a step gives up as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    std::vector<StoreRow> rows;
    // The nine columns stand in the order of StoreRow's fields, which the loop below fills by
    // position; a change to one needs the same change in the other.
    int status = sqlite3_prepare_v2(db,
                                    "SELECT id, time_ms, bytes, flags, codec, camera, phys_partition, phys_fn, "
                                    "phys_offset FROM Datum ORDER BY id",
                                    -1, &statement, nullptr);
    // When preparing fails, for example without a Datum table, its status is kept and reaches the
    // test after the cleanup.
    if (status == SQLITE_OK) {
        while ((status = sqlite3_step(statement)) == SQLITE_ROW)
            rows.push_back(StoreRow{sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                                    sqlite3_column_int64(statement, 2), sqlite3_column_int64(statement, 3),
                                    text(statement, 4), sqlite3_column_int64(statement, 5), text(statement, 6),
                                    sqlite3_column_int64(statement, 7), sqlite3_column_int64(statement, 8)});
    }
    // Copied before finalize and close, which can replace or free the message.
    std::string const why = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // The loop ends on SQLITE_DONE or on an error. After an error the rows gathered so far are
    // dropped, so a partial list is never taken for the whole index.
    if (status != SQLITE_DONE)
        return fail("cannot read the rows of " + m_index.string() + ": " + why);
    return rows;
}

std::vector<StoreFault> StoreCheck::checkRows(std::vector<StoreRow> const& rows) const
{
    std::vector<StoreFault> faults;
    dvrPageFileReader reader;
    // Rows on the same page should stand together, since a change of page makes the reader open
    // another file.
    for (StoreRow const& row : rows) {
        std::string reason = checkRowWith(reader, row, pagePath(row));
        if (!reason.empty())
            faults.push_back(StoreFault{row, std::move(reason)});
    }
    return faults;
}

std::vector<StoreRow> StoreCheck::unindexedRecords(std::vector<StoreRow> const& rows) const
{
    // Keyed by the whole place, because the same offset occurs in many pages and the same page
    // number in several partitions.
    std::set<std::tuple<std::string, std::int64_t, std::int64_t>> named;
    for (StoreRow const& row : rows)
        named.emplace(row.partition, row.page, row.offset);
    std::vector<StoreRow> missing;
    std::error_code error;
    std::vector<std::filesystem::path> pages;
    for (auto const& space : std::filesystem::directory_iterator(m_root, error)) {
        std::string const letter = space.path().filename().string();
        if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z')
            continue;
        for (auto const& file : std::filesystem::directory_iterator(space.path(), error)) {
            std::string const name = file.path().filename().string();
            if (name.starts_with("vlx") && name.ends_with(".tt"))
                pages.push_back(file.path());
        }
    }
    std::sort(pages.begin(), pages.end());
    dvrPageFileReader reader;
    for (std::filesystem::path const& page : pages) {
        if (!reader.open(page.string()))
            continue;
        std::string const letter = page.parent_path().filename().string();
        std::string const name = page.filename().string();
        // Skips the three characters of "vlx" and stops at the dot, so vlx0012.tt gives 12. Base
        // 10 is fixed so that leading zeros do not mean octal.
        std::int64_t const number = std::strtoll(name.c_str() + 3, nullptr, 10);
        // True while the next record begins a group. If A chains on to B and B ends the chain
        // before C, then A and C are looked up among the rows and B is passed over.
        bool first = true;
        std::uint64_t offset = 0;
        while (true) {
            dvrPageFileReader::Headers const headers = reader.readHeaders(offset);
            // The next offset is derived from this record, so the walk of the page cannot go on
            // past one that is not whole.
            if (!reader.holdsWhole(headers))
                break;
            auto const at = static_cast<std::int64_t>(offset);
            if (first && named.count({letter, number, at}) == 0) {
                dvrStoredRecord const& record = headers.record;
                std::string const codec(record.head.codec.data(),
                                        strnlen(record.head.codec.data(), record.head.codec.size()));
                missing.push_back(StoreRow{0, record.timeMs, record.head.length, record.head.flags, codec,
                                           record.extended.getCameraID().toInt64(), letter, number, at});
            }
            first = !headers.chainGoesOn();
            offset = headers.end();
        }
    }
    return missing;
}

std::string StoreCheck::checkRow(StoreRow const& row) const
{
    // Opens the page afresh on each call; for many rows checkRows() shares one reader.
    dvrPageFileReader reader;
    return checkRowWith(reader, row, pagePath(row));
}

std::optional<std::vector<unsigned char>> StoreCheck::recordBytes(StoreRow const& row) const
{
    dvrPageFileReader reader;
    // Rejects a negative offset before the unsigned cast below. The row's other fields are not
    // compared, so a row that checkRow() faults may still yield bytes.
    if (row.partition.size() != 1 || row.offset < 0 || !reader.open(pagePath(row).string()))
        return std::nullopt;
    dvrPageFileReader::Headers const headers = reader.readHeaders(static_cast<std::uint64_t>(row.offset));
    if (!headers.isRecord())
        return std::nullopt;
    std::vector<unsigned char> bytes(headers.bytes.begin(), headers.bytes.end());
    // Makes room for the payload directly behind the headers: a 1000-byte payload gives 1252
    // bytes, filled from index 252 on.
    bytes.resize(headersSize + headers.record.head.length);
    if (reader.readPayload(headers, bytes.data() + headersSize) != dvrPageFileReader::Outcome::Record)
        return std::nullopt;
    return bytes;
}

std::filesystem::path StoreCheck::pagePath(StoreRow const& row) const
{
    // The layout of getCaptureFilePath under a root, built here without the framework, which the
    // check's program does not start.
    std::string const name = row.where();
    // Drops the offset part: "a/vlx0003.tt@1234" becomes "a/vlx0003.tt" under the root.
    return m_root / name.substr(0, name.find('@'));
}

} // namespace dvr
