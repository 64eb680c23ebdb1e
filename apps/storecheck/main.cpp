// Entry point of vorelt-storecheck, which checks the index rows of a capture root against its page files.
#include "store/store_check.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Usage: vorelt-storecheck CAPTUREROOT [INDEX]
// Checks the index CAPTUREROOT/index.db, else each CAPTUREROOT/<space>/index.db, or the INDEX given,
// against the page files under CAPTUREROOT, read-only (it may run beside a recorder). Prints each broken
// row, a summary line per index and a last line; the exit status is 0 when every row names its record,
// 1 when a row is broken or an index cannot be read or found, 2 for wrong arguments.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || std::string(argv[1]).starts_with("-")) {
        std::fprintf(stderr, "Usage: %s CAPTUREROOT [INDEX]\n", argc > 0 ? argv[0] : "vorelt-storecheck");
        return 2;
    }
    std::filesystem::path const root = argv[1];
    std::vector<std::filesystem::path> const indexes =
        argc == 3 ? std::vector<std::filesystem::path>{argv[2]} : dvr::StoreCheck::findIndexes(root);
    if (indexes.empty()) {
        std::printf("no index.db in %s or its recording spaces\n", root.c_str());
        return 1;
    }
    std::size_t rows = 0;
    std::size_t broken = 0;
    bool unreadable = false;
    for (std::filesystem::path const& index : indexes) {
        dvr::StoreCheckResult const result = dvr::StoreCheck(root, index).run();
        for (dvr::StoreFault const& fault : result.faults)
            std::printf("broken row %lld (time %lld ms) at %s: %s\n", static_cast<long long>(fault.row.id),
                        static_cast<long long>(fault.row.timeMs), fault.row.where().c_str(), fault.reason.c_str());
        std::printf("%s: %s\n", index.c_str(), result.summary().c_str());
        rows += result.rows.size();
        broken += result.faults.size();
        unreadable = unreadable || !result.error.empty();
    }
    bool const ok = broken == 0 && !unreadable;
    std::printf("%s: %zu rows, %zu broken%s\n", ok ? "OK" : "FAILED", rows, broken,
                unreadable ? ", an index could not be read" : "");
    return ok ? 0 : 1;
}
