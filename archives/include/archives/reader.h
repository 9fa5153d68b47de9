// Art packs kept as archives, read through libarchive: the table of an archive as a tree of
// folders and files with safe names, and each file's bytes decoded on request within a bound.
// Shared by the virtual PC's archive drives and the exporter; host-side C++ that knows nothing
// of either.
//
// Nothing an archive holds can name a place outside it: names are cut into parts at "/" and
// "\", drive letters, "." and empty parts are dropped, ".." goes up at most to the archive's
// root, and links of both kinds are left out. The first entry that claims a name keeps it; the
// others are listed in `leftOut()`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// libarchive's reader and header, kept out of the users of this library.
struct archive;
struct archive_entry;

namespace archives {

// The largest file decoded: far beyond any art file, small enough to keep in memory.
constexpr uint64_t EntryLimit = uint64_t(64) << 20;
// The most entries listed of one archive; the rest is left out as if the archive ended there.
constexpr size_t EntryCountLimit = 65536;

struct Entry {
    std::string name;  // one part of a path: never empty, ".", "..", nor holding "/" or "\"
    bool folder = false;
    int parent = -1;       // the folder it lies in (an index of entries()); -1: the root
    uint64_t size = 0;     // as the archive says; 0 where it does not say
    int64_t modified = 0;  // seconds since 1970
    bool encrypted = false;
    int position = -1;  // a file's place among the archive's headers
};

// An entry of the archive's table that is not among the entries, with the reason.
struct LeftOut {
    std::string name;  // as the archive stores it
    std::string reason;
};

enum class ReadStatus {
    Ok,
    Damaged,      // the data is there but wrong: a bad checksum, a wrong size, a cut archive
    Undecodable,  // a compression method or format feature libarchive does not decode
    Encrypted,    // needs a password
    TooLarge,     // larger than the limit
};

// Whether a file's name ends as archives of those formats are named (zip, 7z, rar, lzh, lha,
// tar, tgz, gz, bz2, xz, zst, cab, iso; any case): for files inside archives, whose contents
// are only known once decoded.
bool hasArchiveName(std::string_view name);
// Whether a host file is an archive of a format read here (by its contents, not its name):
// zip, 7z, rar, lha/lzh, tar (plain or compressed), cab, iso. Only its start is read.
bool isArchive(const std::string& path);

// One archive and the reader of its files, for one thread at a time.
class Archive {
  public:
    struct Source;  // a host file or bytes in memory (reader.cpp)

    // Reads the table of a host file or of bytes in memory. Gives nullptr with a reason when it
    // is not an archive read here. A table that breaks off gives the entries before the break,
    // and `broken()` says why.
    static std::unique_ptr<Archive> open(const std::string& path, std::string& error);
    static std::unique_ptr<Archive> open(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                         std::string& error);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Folders before what lies in them; siblings in the order the archive holds them.
    const std::vector<Entry>& entries() const { return entries_; }
    // The indices of what lies in a folder (-1: the root), in the order of entries().
    const std::vector<int>& children(int folder) const;
    // The path of an entry from the root, its parts joined with "/".
    std::string path(int entry) const;
    // Empty, or why the table ended before the archive's own end.
    const std::string& broken() const { return broken_; }
    // The files and folders whose path an earlier entry had taken, or that lie below a file.
    const std::vector<LeftOut>& leftOut() const { return leftOut_; }

    // The reader goes through the headers in the archive's order; a file before the one it
    // stands at is reached by starting again from the first header, and in 7z, rar, cab and
    // compressed tar by decoding every file before it. Files are read fastest in the order of
    // entries().
    //
    // Called with each file passed on the way to the one asked for that `wanted` takes (all
    // when it is empty): keeping them spares reading the archive again from its start. The
    // bytes may be taken (moved from).
    using PassedFile = std::function<void(int entry, std::vector<uint8_t>& bytes)>;
    using WantedFile = std::function<bool(int entry)>;

    // Decodes a file entry into `bytes`, at most `limit` bytes. Anything but Ok comes with a
    // reason in `reason` (libarchive's words where it has them, which name the method it
    // cannot decode); `bytes` is then empty.
    ReadStatus read(int entry, std::vector<uint8_t>& bytes, std::string& reason,
                    uint64_t limit = EntryLimit, const PassedFile& passed = nullptr,
                    const WantedFile& wanted = nullptr);

    // The headers read since the archive was opened, its table's included: what the order of
    // reads costs.
    uint64_t headersRead() const { return headersRead_; }
    // Lets go of the reader and what it holds (a solid archive's dictionary); a later read
    // starts again from the first header.
    void release();

  private:
    explicit Archive(std::unique_ptr<Source> source);
    static std::unique_ptr<Archive> fromSource(std::unique_ptr<Source> source, std::string& error);
    // False when the source is no archive of a format read here.
    bool readTable();
    // Moves the open reader to header `position`, handing the files it decodes on the way to
    // `passed`; false when the header is not there.
    bool seekHeader(int position, uint64_t limit, const PassedFile& passed,
                    const WantedFile& wanted, std::string& reason);
    // Decodes the data of the header the reader stands at.
    ReadStatus readData(const Entry& entry, std::vector<uint8_t>& bytes, std::string& reason,
                        uint64_t limit);

    std::unique_ptr<Source> source_;
    std::vector<Entry> entries_;
    std::vector<std::vector<int>> children_;  // by folder index + 1
    std::vector<int> byPosition_;             // the file entry of each header, or -1
    std::string broken_;
    std::vector<LeftOut> leftOut_;
    uint64_t headersRead_ = 0;
    ::archive* reader_ = nullptr;
    ::archive_entry* current_ = nullptr;  // the header the reader stands at
    int next_ = 0;                        // the position of the header the reader gives next
};

}  // namespace archives
