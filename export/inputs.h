// The inputs of a run as a list of files to draw, each with the name of its picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace exporter {

// Where a file's bytes come from: a file on disk, bytes in memory, or a file inside an archive
// (inputs.cpp), decoded when its job runs.
class ArtSource {
  public:
    virtual ~ArtSource() = default;
    // The whole file; gives false with a reason when it cannot be read.
    virtual bool read(std::vector<uint8_t>& bytes, std::string& error) const = 0;
    // About how many bytes it holds, 0 when not known: the largest files are drawn first, and
    // as many at once as the batch's memory bound holds.
    virtual uint64_t sizeHint() const = 0;
    // The files that share one reader (those of one archive) share this: they are drawn in the
    // order of the list, which reads the archive in one pass. nullptr for a file of its own.
    virtual const void* readerGroup() const { return nullptr; }
    // The file's name, whose extension tells a format where nothing else does; may be empty.
    virtual std::string name() const { return {}; }
};

// A file on disk, read whole.
class DiskFile : public ArtSource {
  public:
    explicit DiskFile(std::filesystem::path path) : path_(std::move(path)) {}
    bool read(std::vector<uint8_t>& bytes, std::string& error) const override;
    uint64_t sizeHint() const override;
    std::string name() const override { return path_.filename().string(); }

  private:
    std::filesystem::path path_;
};

// A file already in memory.
class MemoryFile : public ArtSource {
  public:
    explicit MemoryFile(std::vector<uint8_t> bytes, std::string name = {})
        : bytes_(std::move(bytes)), name_(std::move(name)) {}
    bool read(std::vector<uint8_t>& bytes, std::string&) const override {
        bytes = bytes_;
        return true;
    }
    uint64_t sizeHint() const override { return bytes_.size(); }
    std::string name() const override { return name_; }

  private:
    std::vector<uint8_t> bytes_;
    std::string name_;
};

// The largest file taken: far beyond any text art, small enough to hold in memory.
constexpr uint64_t MaxFileBytes = uint64_t(64) << 20;

struct Job {
    std::string label;              // the file as the user would name it, for messages
    std::filesystem::path picture;  // below the output folder: NAME.png, subfolders kept
    std::shared_ptr<const ArtSource> source;
};

// An input that gave no job, with the reason.
struct Refusal {
    std::string label;
    std::string reason;
};

// An archive whose files are jobs, with its one reader (inputs.cpp).
struct ArchiveInput;

struct JobList {
    std::vector<Job> jobs;
    std::vector<Refusal> refused;
    std::vector<std::shared_ptr<ArchiveInput>> archives;  // those the jobs read
};

// Between runs of its jobs: the headers of the archive read so far, its table's included (what
// the order of the jobs' reads costs).
uint64_t headersRead(const ArchiveInput& archive);
// And the bytes of its files passed on the way and kept for jobs that have not read yet.
uint64_t bytesKept(const ArchiveInput& archive);

// Whether a file name has an extension of text art (ANS, ASC, NFO, DOC, DIZ, TXT, and the
// formats BIN, XB, ADF, IDF, TND, PCB, AVT; any case).
bool hasArtExtension(const std::filesystem::path& name);

// How deep archives inside archives are opened: an input archive is the first level.
constexpr int ArchiveLevels = 2;

// The jobs of the command line's inputs: a file as it is, a folder's art files (and those of
// its subfolders with `recursive`), in name order. An archive (a file that is one by its
// contents, given as an input or met in a folder with `recursive`) gives its art files, and
// those of the archives inside it, with their pictures in a folder named after it:
// PACK.ZIP/OLD/BLUE.ANS.png. Two inputs that would make the same picture refuse the second, and
// so do two entries of an archive that name one path.
JobList collectJobs(const std::vector<std::string>& inputs, bool recursive);

}  // namespace exporter
