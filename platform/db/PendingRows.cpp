/*
 * Turns rows into checksummed records and back, and keeps them in two places: a fixed-size file
 * mapped into memory, and a plain buffer for rows the file cannot take. EncodeRow and TakeRow are
 * the two halves of one format, so a change to either must be matched in the other. A file is
 * first judged by Read, then mapped by MapNew or MapExisting, and only a mapped file accepts rows.
 * MoveInto passes held records to AppendRecord as the bytes they are, without encoding them again.
 * All held rows of the process draw on one shared byte counter.
 */
#include "platform/db/PendingRows.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace db {

namespace {

// Read takes a file of this table with any other length as damaged, so a new size also disowns the
// files already on the disk.
constexpr size_t kAreaSize = 1 << 20;
constexpr char kMagic[8] = {'D', 'B', 'P', 'E', 'N', 'D', 'N', 'G'};
constexpr uint32_t kFormatVersion = 1;

// Copied to and from the file as raw bytes, 24 in all and in the machine's byte order. Moving or
// resizing a field changes the file format.
struct Header {
    char Magic[8];
    uint32_t FormatVersion;
    uint32_t LayoutLength;   // the layout text follows the header
    uint32_t RowCount;       // the rows start after the layout, at a multiple of 8
    uint32_t Unused;
};

// Lets StoreCount overwrite just these four bytes and leave the rest of the header untouched.
constexpr size_t kCountOffset = offsetof(Header, RowCount);

// Rounds the end of the layout up to a multiple of 8: a layout of 30 bytes ends at 24 + 30 = 54,
// so the rows start at 56.
size_t RowsOffset(size_t layoutLength) { return (sizeof(Header) + layoutLength + 7) / 8 * 8; }

// The numbers are written into the files: a new tag goes at the end, since reordering would change
// what existing rows mean.
enum ValueTag : uint8_t { tagNull, tagInteger, tagReal, tagText };
constexpr size_t kRowHeadSize = 2 * sizeof(uint32_t);   // length and checksum

void PutBytes(std::string& out, const void* bytes, size_t count) {
    out.append(static_cast<const char*>(bytes), count);
}

// The argument's type decides how many bytes are written, so callers cast sizes to the exact width
// that Take reads back.
template <class T>
void Put(std::string& out, T value) {
    PutBytes(out, &value, sizeof value);
}

// Compares with the bytes left before reading, and leaves `at` where it was on failure. The copy
// by memcpy matters because records are not padded and values may lie at any address.
template <class T>
bool Take(const char*& at, const char* end, T& value) {
    if (static_cast<size_t>(end - at) < sizeof value) return false;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return true;
}

// The 32-bit FNV-1a hash. The cast to an unsigned byte keeps bytes above 127 from spreading their
// sign into the upper bits.
uint32_t Checksum(const char* bytes, size_t count) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
    return hash;
}

bool TakeValue(const char*& at, const char* end, TValue& value) {
    uint8_t tag = tagNull;
    if (!Take(at, end, tag)) return false;
    if (tag == tagInteger) {
        int64_t number = 0;
        if (!Take(at, end, number)) return false;
        value = number;
    } else if (tag == tagReal) {
        double number = 0;
        if (!Take(at, end, number)) return false;
        value = number;
    } else if (tag == tagText) {
        uint32_t size = 0;
        // The stored size is checked against the bytes left before any text is copied, so a wrong
        // size fails the row instead of reading past its end.
        if (!Take(at, end, size) || static_cast<size_t>(end - at) < size) return false;
        // A row read into again keeps its texts' room.
        if (auto* text = std::get_if<std::string>(&value)) text->assign(at, size);
        else value.emplace<std::string>(at, size);
        at += size;
    } else if (tag == tagNull) {
        value = std::monostate{};
    } else {
        return false;
    }
    return true;
}

// `record` := one row whole, as a file keeps it: [payload length][checksum][payload].
void EncodeRow(std::string& record, int64_t rowId, const std::vector<TValue>& values) {
    // Room for length and checksum comes first and is filled in at the end, when the payload is
    // known. A row with one integer has a payload of 8 + 2 + 1 + 8 = 19 bytes and makes a record
    // of 27.
    record.assign(kRowHeadSize, '\0');
    Put(record, rowId);
    Put(record, static_cast<uint16_t>(values.size()));
    for (const TValue& value : values) {
        if (const auto* i = std::get_if<int64_t>(&value)) {
            Put(record, tagInteger);
            Put(record, *i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            Put(record, tagReal);
            Put(record, *d);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            Put(record, tagText);
            Put(record, static_cast<uint32_t>(text->size()));
            PutBytes(record, text->data(), text->size());
        } else {
            Put(record, tagNull);
        }
    }
    const uint32_t length = static_cast<uint32_t>(record.size() - kRowHeadSize);
    const uint32_t checksum = Checksum(record.data() + kRowHeadSize, length);
    std::memcpy(record.data(), &length, sizeof length);
    std::memcpy(record.data() + sizeof length, &checksum, sizeof checksum);
}

// Reads one row; false when the bytes at `at` are not a whole row.
bool TakeRow(const char*& at, const char* end, PendingRow& row) {
    uint32_t length = 0, checksum = 0;
    if (!Take(at, end, length) || !Take(at, end, checksum)) return false;
    // A zero length is refused so that the zero bytes of an area not yet written never pass for a
    // row. The length is checked against the end before the checksum reads that many bytes.
    if (length == 0 || static_cast<size_t>(end - at) < length || Checksum(at, length) != checksum) return false;
    const char* payload = at;
    const char* payloadEnd = at + length;
    at = payloadEnd;
    uint16_t count = 0;
    if (!Take(payload, payloadEnd, row.RowId) || !Take(payload, payloadEnd, count)) return false;
    row.Values.resize(count);
    for (TValue& value : row.Values)
        if (!TakeValue(payload, payloadEnd, value)) return false;
    // Bytes left over after the last value mean the payload does not match its own value count.
    return payload == payloadEnd;
}

// Reads up to `count` rows from `at`, stopping at the first that is not whole.
std::vector<PendingRow> TakeRows(const char* at, const char* end, size_t count) {
    // The count is needed as a limit: Clear leaves old records in place, and those behind the
    // counted rows could still decode as whole.
    std::vector<PendingRow> rows;
    PendingRow row;
    while (rows.size() < count && TakeRow(at, end, row)) rows.push_back(row);
    return rows;
}

// The table a layout text names: the text before its "(".
std::string TableOfLayout(const std::string& layout) { return layout.substr(0, layout.find('(')); }

// The whole file, up to one byte more than a pending-rows file holds; false
// when there is no file.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& problem) {
    // Only a file that does not exist gives false. Other failures give true with `problem` set, so
    // that the caller can tell "no file" from "a file that cannot be read".
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        problem = std::string("it cannot be read: ") + std::strerror(errno);
        return true;
    }
    bytes.resize(kAreaSize + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = std::string("it cannot be read: ") + std::strerror(errno);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    return true;
}

}  // namespace

PendingRowsFile::PendingRowsFile(std::string path, std::string layout)
    : path_(std::move(path)), layout_(std::move(layout)) {}

// Unmapping leaves the file and its rows on the disk for a later Read; only Remove deletes them.
PendingRowsFile::~PendingRowsFile() {
    if (area_ != nullptr) munmap(area_, kAreaSize);
}

PendingFileContents PendingRowsFile::Read() const {
    using Kind = PendingFileContents::Kind;
    PendingFileContents contents;
    std::string bytes;
    if (!ReadWholeFile(path_, bytes, contents.Problem)) return contents;
    if (!contents.Problem.empty()) {
        // A file that cannot be read may hold good rows, so it is not called damaged.
        contents.Found = Kind::kNotOurs;
        return contents;
    }
    // Damaged is the answer until a check below says otherwise; kWhole is set only after the last
    // of them.
    contents.Found = Kind::kDamaged;
    Header header{};
    if (bytes.size() < sizeof header || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        contents.Problem = "it is not a pending-rows file";
        return contents;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    // Checked before the layout and the rows, whose arrangement is known for this version only.
    if (header.FormatVersion != kFormatVersion) {
        contents.Found = Kind::kNotOurs;
        contents.Problem = "it has format version " + std::to_string(header.FormatVersion);
        return contents;
    }
    if (RowsOffset(header.LayoutLength) > bytes.size()) {
        contents.Problem = "its header is cut short";
        return contents;
    }
    std::string layout(bytes.data() + sizeof header, header.LayoutLength);
    if (layout != layout_) {
        contents.Found = Kind::kNotOurs;
        std::string table = TableOfLayout(layout);
        contents.Problem = table == TableOfLayout(layout_) ? "its columns are not the table's"
                                                           : "it holds rows of table " + table;
        return contents;
    }
    // Set once the layout has matched; the returns above leave it at -1.
    contents.CountedRows = static_cast<int>(header.RowCount);
    const char* rows = bytes.data() + RowsOffset(header.LayoutLength);
    // Rows are read even from a file of the wrong length, so the caller gets what can be saved.
    // With 5 rows counted and the third overwritten, Rows holds 2, CountedRows is 5 and the file
    // is damaged.
    contents.Rows = TakeRows(rows, bytes.data() + bytes.size(), header.RowCount);
    if (bytes.size() < kAreaSize) contents.Problem = "it is cut short";
    else if (bytes.size() > kAreaSize) contents.Problem = "it is longer than a pending-rows file";
    else if (contents.Rows.size() < header.RowCount) contents.Problem = "some of its rows are overwritten";
    else contents.Found = Kind::kWhole;
    return contents;
}

bool PendingRowsFile::MapNew() {
    if (area_ != nullptr) return true;
    // O_EXCL makes this fail when the file exists, so rows left by an earlier run are never
    // overwritten.
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The blocks are reserved now: a full disk must fail here, not when a row
    // is written into the mapping.
    const int reserved = posix_fallocate(fd, 0, kAreaSize);
    // posix_fallocate returns its error number rather than setting errno.
    noRoom_ = reserved == ENOSPC || reserved == EDQUOT || reserved == EFBIG;
    void* area = MAP_FAILED;
    if (reserved == 0) area = mmap(nullptr, kAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    if (area == MAP_FAILED) {
        // This call made the file; left behind, it would make the next MapNew fail.
        unlink(path_.c_str());
        return false;
    }
    area_ = static_cast<char*>(area);
    Header header{};
    std::memcpy(header.Magic, kMagic, sizeof kMagic);
    header.FormatVersion = kFormatVersion;
    header.LayoutLength = static_cast<uint32_t>(layout_.size());
    // The layout goes in ahead of the header: as long as the magic is absent, Read does not accept
    // the file.
    std::memcpy(area_ + sizeof header, layout_.data(), layout_.size());
    std::memcpy(area_, &header, sizeof header);
    used_ = RowsOffset(layout_.size());
    count_ = 0;
    return true;
}

// Checks neither magic, layout nor length, and so relies on Read having found the file whole. The
// rows' offset comes from layout_, and touching mapped pages beyond the end of a shorter file
// would kill the process.
bool PendingRowsFile::MapExisting() {
    if (area_ != nullptr) return true;
    int fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    void* area = mmap(nullptr, kAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (area == MAP_FAILED) return false;
    area_ = static_cast<char*>(area);
    uint32_t count = 0;
    std::memcpy(&count, area_ + kCountOffset, sizeof count);
    const char* at = area_ + RowsOffset(layout_.size());
    PendingRow row;
    // The file does not store where its rows end, so they are walked once to find the place for
    // the next one.
    for (count_ = 0; count_ < static_cast<int>(count) && TakeRow(at, area_ + kAreaSize, row); ++count_) {
    }
    used_ = static_cast<size_t>(at - area_);
    return true;
}

std::vector<PendingRow> PendingRowsFile::Rows() const {
    if (area_ == nullptr) return {};
    return TakeRows(area_ + RowsOffset(layout_.size()), area_ + kAreaSize, static_cast<size_t>(count_));
}

bool PendingRowsFile::ForEachRow(const std::function<bool(const PendingRow&)>& use) const {
    if (area_ == nullptr) return true;
    const char* at = area_ + RowsOffset(layout_.size());
    PendingRow row;
    for (int i = 0; i < count_ && TakeRow(at, area_ + kAreaSize, row); ++i)
        if (!use(row)) return false;
    return true;
}

bool PendingRowsFile::Append(int64_t rowId, const std::vector<TValue>& values) {
    EncodeRow(record_, rowId, values);
    return AppendRecord(record_);
}

bool PendingRowsFile::AppendRecord(std::string_view record) {
    // A record goes in whole or not at all, and a refusal changes nothing. With used_ at 1048500,
    // a record of 76 bytes just fits the 1048576 and one of 77 is refused.
    if (area_ == nullptr || used_ + record.size() > kAreaSize) return false;
    std::memcpy(area_ + used_, record.data(), record.size());
    used_ += record.size();
    ++count_;
    StoreCount();
    return true;
}

void PendingRowsFile::Clear() {
    if (area_ == nullptr) return;
    // The old records stay in the area, merely uncounted. The zero is stored before used_ goes
    // back, so later appends overwrite only rows that no longer count.
    count_ = 0;
    StoreCount();
    used_ = RowsOffset(layout_.size());
}

// The row (or the voiding) is in the mapping before the count says so: the
// count is stored last, even if the program is killed in between.
void PendingRowsFile::StoreCount() {
    // Keeps the compiler from moving the count's store ahead of the row's bytes. That is enough
    // against a kill of the process, as the kernel keeps the stores already made to a shared
    // mapping.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const uint32_t count = static_cast<uint32_t>(count_);
    std::memcpy(area_ + kCountOffset, &count, sizeof count);
}

// Does nothing when the file is not mapped, so a file that was only read stays on the disk.
void PendingRowsFile::Remove() {
    if (area_ == nullptr) return;
    munmap(area_, kAreaSize);
    area_ = nullptr;
    count_ = 0;
    unlink(path_.c_str());
}

// Tries ".damaged", then ".damaged-2" up to ".damaged-99". Only a name already taken leads to the
// next number; any other error is raised at once.
std::string PendingRowsFile::SetAside() const {
    for (int number = 1; number < 100; ++number) {
        std::string aside = path_ + ".damaged" + (number == 1 ? "" : "-" + std::to_string(number));
        // A link never replaces a file kept aside before.
        if (link(path_.c_str(), aside.c_str()) == 0) {
            unlink(path_.c_str());
            return aside;
        }
        if (errno != EEXIST)
            throw EDatabaseError("Cannot keep " + path_ + " aside as " + aside + ": " + std::strerror(errno));
    }
    throw EDatabaseError("Cannot keep " + path_ + " aside: too many damaged pending-rows files beside it");
}

// ---- HeldRows

namespace {

// What every log table of the process holds in memory at most: tens of
// seconds of a busy server's rows of all its logs together.
constexpr size_t kHeldRowsBound = 32 << 20;
// The sum over all HeldRows of the bytes from start_ to the end of bytes_. Each change to a
// buffer's live rows must be matched here, or the bound drifts for every table.
std::atomic<size_t> HeldBytes{0};

// The size of the record that starts at `at`, as EncodeRow wrote it.
size_t RecordSize(const char* at) {
    // Makes no checks, so `at` must stand at the start of a record in a HeldRows buffer.
    uint32_t length = 0;
    std::memcpy(&length, at, sizeof length);
    return kRowHeadSize + length;
}

}  // namespace

HeldRows::~HeldRows() { Clear(); }

bool HeldRows::Append(int64_t rowId, const std::vector<TValue>& values) {
    EncodeRow(record_, rowId, values);
    // The room is claimed first and given back if it was too much. Testing before adding would let
    // two threads both take the last of it.
    if (HeldBytes.fetch_add(record_.size()) + record_.size() > kHeldRowsBound) {
        HeldBytes.fetch_sub(record_.size());
        return false;
    }
    bytes_ += record_;
    ++count_;
    return true;
}

bool HeldRows::ForEachRow(const std::function<bool(const PendingRow&)>& use) const {
    const char* at = bytes_.data() + start_;
    PendingRow row;
    for (int i = 0; i < count_ && TakeRow(at, bytes_.data() + bytes_.size(), row); ++i)
        if (!use(row)) return false;
    return true;
}

void HeldRows::MoveInto(PendingRowsFile& file) {
    const size_t before = start_;
    while (count_ > 0) {
        const size_t size = RecordSize(bytes_.data() + start_);
        // Stops at the first record that does not fit, even if a smaller one behind it would,
        // because the rows must keep their order.
        if (!file.AppendRecord(std::string_view(bytes_).substr(start_, size))) break;
        start_ += size;
        --count_;
    }
    // Only the bytes that moved are given back; records still held remain counted.
    HeldBytes.fetch_sub(start_ - before);
    // The room of the rows moved out is given back once it is half the buffer.
    if (count_ == 0 || start_ > bytes_.size() / 2) {
        // Waiting for half means that an erase shifts fewer bytes than it drops: with 600 of 1000
        // moved out, 400 are shifted, while at 400 moved out nothing is done yet.
        bytes_.erase(0, start_);
        start_ = 0;
    }
}

void HeldRows::Clear() {
    // Comes before the buffer is emptied, since the share is worked out from its size. Rows moved
    // out were already subtracted by MoveInto, and a second Clear subtracts zero.
    HeldBytes.fetch_sub(bytes_.size() - start_);
    bytes_.clear();
    // clear alone would keep the allocation, which may have grown to many MiB while the disk was
    // full.
    bytes_.shrink_to_fit();
    start_ = 0;
    count_ = 0;
}

}  // namespace db
