// Test rig of the table checker: finds the pages of one b-tree of a table
// file and damages them on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tutilitytest {

constexpr int kPageSize = 4096;

// The pages of the b-tree `tree` ("REQLOG", "TimeIndex",
// "sqlite_autoindex_REQLOG_1") of the file of a given kind ("leaf",
// "internal"), in page order. The file must be closed by every other user.
std::vector<int> TreePages(const std::string& path, const std::string& tree, const std::string& kind);
// The rowids of the rows on a leaf page of a table's b-tree, in cell order.
std::vector<int64_t> RowIdsOnPage(const std::string& path, int page);
// Overwrites page `page` (the first is 1) with a pattern that no page has.
void OverwritePage(const std::string& path, int page);
// The file's bytes, and writing them back.
std::string FileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace tutilitytest
