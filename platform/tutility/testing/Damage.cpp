/*
 * Locates a b-tree's pages through SQLite's dbstat table, then reads or overwrites them as raw
 * bytes, bypassing SQLite. Page numbers count from 1 and become the offset (page - 1) * kPageSize,
 * so the file must have pages of that size.
 */
#include "platform/tutility/testing/Damage.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>

namespace tutilitytest {

std::vector<int> TreePages(const std::string& path, const std::string& tree, const std::string& kind) {
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 ORDER BY pageno", -1,
                       &statement, nullptr);
    sqlite3_bind_text(statement, 1, tree.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, kind.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<int> pages;
    while (sqlite3_step(statement) == SQLITE_ROW) pages.push_back(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return pages;
}

namespace {

// A varint of the file format: 7 bits a byte, high bit first, the ninth byte whole.
uint64_t ReadVarint(const std::string& bytes, size_t& at) {
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(at++));
        // Eight bytes have given 56 bits; all 8 bits of the ninth complete the 64, which negative
        // rowids need.
        if (i == 8) return (value << 8) | byte;
        // The bytes 0x81 0x00 give 1, then 1 << 7 = 128, and the clear high bit ends the number.
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) break;
    }
    return value;
}

}  // namespace

std::vector<int64_t> RowIdsOnPage(const std::string& path, int page) {
    const std::string bytes = FileBytes(path).substr(static_cast<size_t>(page - 1) * kPageSize, kPageSize);
    constexpr unsigned char kTableLeaf = 0x0d;
    std::vector<int64_t> rowIds;
    // Interior and index pages give no rowids, nor does page 1, which begins with the file header.
    if (bytes.size() < 8 || static_cast<unsigned char>(bytes[0]) != kTableLeaf) return rowIds;
    auto word = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) << 8 | static_cast<unsigned char>(bytes[at + 1]);
    };
    const size_t cells = word(3);
    for (size_t i = 0; i < cells; ++i) {
        // Two-byte cell pointers follow the 8-byte leaf header, so cell 2's is at offset 12; each
        // is an offset from the page's start.
        size_t at = word(8 + 2 * i);
        ReadVarint(bytes, at);   // the payload's size
        rowIds.push_back(static_cast<int64_t>(ReadVarint(bytes, at)));
    }
    return rowIds;
}

void OverwritePage(const std::string& path, int page) {
    // Opening for reading as well keeps the other pages; out alone would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(page - 1) * kPageSize);
    file << std::string(kPageSize, '\xA5');
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace tutilitytest
