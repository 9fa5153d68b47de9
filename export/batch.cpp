#include "batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "pc/host/printable.h"
#include "render.h"

namespace exporter {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Bytes to a file descriptor through a buffer; remembers the first error.
class FdSink {
  public:
    explicit FdSink(int fd) : fd_(fd) { buffer_.reserve(BufferBytes); }

    bool put(const uint8_t* data, size_t n) {
        if (error_ != 0) return false;
        if (buffer_.size() + n > BufferBytes && !flush()) return false;
        if (n >= BufferBytes) return writeAll(data, n);
        buffer_.insert(buffer_.end(), data, data + n);
        return true;
    }

    bool flush() {
        if (error_ != 0) return false;
        const bool ok = writeAll(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }

    int error() const { return error_; }

  private:
    static constexpr size_t BufferBytes = 1 << 16;

    bool writeAll(const uint8_t* data, size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error_ = errno;
                return false;
            }
            data += w;
            n -= size_t(w);
        }
        return true;
    }

    int fd_;
    int error_ = 0;
    std::vector<uint8_t> buffer_;
};

// The permission bits a new file gets: what the umask leaves of rw-rw-rw-. Read once, before
// any thread starts.
mode_t newFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

bool drawInto(const std::vector<uint8_t>& bytes, const ArtSource& source, const DrawOptions& draw,
              FdSink& sink, std::vector<std::string>& warnings, std::string& error) {
    const png::ByteSink put = [&sink](const uint8_t* d, size_t n) { return sink.put(d, n); };
    if (!exportArt(bytes, source.name(), draw, put, warnings, error) || !sink.flush()) {
        if (sink.error() != 0) error = std::strerror(sink.error());
        return false;
    }
    return true;
}

bool exportToStandardOutput(const ArtSource& source, const DrawOptions& draw,
                            std::vector<std::string>& warnings, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!source.read(bytes, error)) return false;
    FdSink sink(STDOUT_FILENO);
    if (drawInto(bytes, source, draw, sink, warnings, error)) return true;
    if (sink.error() != 0) error = "cannot write to standard output: " + error;
    return false;
}

// Standard error with a progress line under the messages, when it is a terminal.
class Reporter {
  public:
    Reporter(std::FILE* out, size_t total, bool progress)
        : out_(out), total_(total), progress_(progress), start_(Clock::now()) {}

    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        if (progress_) std::fputs("\r\x1b[K", out_);
        std::fprintf(out_, "ombrel-export: %s\n", pc::printable(text).c_str());
        if (progress_) drawProgress();
        std::fflush(out_);
    }

    void fileDone() {
        std::lock_guard lock(mutex_);
        ++done_;
        if (!progress_) return;
        const auto now = Clock::now();
        if (done_ < total_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
        lastDrawn_ = now;
        std::fputs("\r\x1b[K", out_);
        drawProgress();
        std::fflush(out_);
    }

    void finish() {
        std::lock_guard lock(mutex_);
        if (!progress_) return;
        std::fputs("\r\x1b[K", out_);
        std::fflush(out_);
    }

  private:
    void drawProgress() {
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        const double rate = seconds > 0 ? double(done_) / seconds : 0;
        std::fprintf(out_, "%zu of %zu files, %.0f files/s", done_, total_, rate);
        if (rate > 0 && done_ < total_) {
            const long left = long(double(total_ - done_) / rate + 0.5);
            std::fprintf(out_, ", %ld:%02ld left", left / 60, left % 60);
        }
    }

    std::FILE* out_;
    size_t total_;
    bool progress_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_{};
    size_t done_ = 0;
    std::mutex mutex_;
};

// A new file for a picture. Where the file system allows, it has no name until it is
// complete, so that nothing of it stays behind when the run is cut short; elsewhere it has a
// hidden temporary name in the picture's folder.
class PictureFile {
  public:
    explicit PictureFile(fs::path picture) : picture_(std::move(picture)) {}
    ~PictureFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    int fd() const { return fd_; }

    bool open(std::string& error) {
        const fs::path folder =
            picture_.parent_path().empty() ? fs::path(".") : picture_.parent_path();
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode());
        if (fd_ >= 0) return true;
        std::string temp = hiddenName() + "XXXXXX";
        fd_ = ::mkstemp(temp.data());
        if (fd_ < 0) {
            error = "cannot write in " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
        temp_ = temp;
        ::fchmod(fd_, newFileMode());
        return true;
    }

    // Closes the file and gives it the picture's name, in place of any file of that name.
    bool commit(std::string& error) {
        const int fd = fd_;
        fd_ = -1;
        bool ok = true;
        bool named = false;
        if (temp_.empty()) {
            // A new picture is linked under its name. A link cannot replace a file: one that
            // replaces a file is named first under a temporary name, then renamed.
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, picture_.c_str(),
                             AT_SYMLINK_FOLLOW) == 0;
            for (int attempt = 0; !named && errno == EEXIST && attempt < 100; ++attempt) {
                std::string temp = hiddenName() + std::to_string(::getpid()) + "-" +
                                   std::to_string(fd) + "-" + std::to_string(attempt);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) ==
                    0) {
                    temp_ = temp;
                    break;
                }
            }
            ok = named || !temp_.empty();
        }
        if (!ok) error = std::strerror(errno);
        if (::close(fd) != 0 && ok) {
            error = std::strerror(errno);
            ok = false;
        }
        if (ok && !named && ::rename(temp_.c_str(), picture_.c_str()) != 0) {
            error = std::strerror(errno);
            ok = false;
        }
        if (ok) temp_.clear();
        if (!ok) error = "cannot write " + picture_.string() + ": " + error;
        return ok;
    }

  private:
    std::string hiddenName() const {
        return (picture_.parent_path() / ("." + picture_.filename().string() + ".")).string();
    }

    fs::path picture_;
    std::string temp_;
    int fd_ = -1;
};

// What a job holds while it runs besides its file's bytes: the canvas (two bytes a cell, and
// the colours of truecolour art) and the picture's rows on their way to the PNG writer.
constexpr uint64_t JobOverhead = uint64_t(32) << 20;

// Hands out the jobs in their order, each once the memory it will hold fits under the bound
// beside that of the jobs running (or when none runs). Taking them in order keeps the files of
// an archive in the order its reader passes them. Lends a running job's picture compression
// the cores no job takes.
class JobQueue {
  public:
    JobQueue(std::vector<uint64_t> sizes, uint64_t bound, size_t cores, size_t workers)
        : sizes_(std::move(sizes)), bound_(bound), cores_(cores), workers_(workers) {
        for (uint64_t size : sizes_) unfinished_ += size;
    }

    // The next job, or false when there is none left. A job starts once a core is free of jobs
    // and loans: a job that borrows every core for the end of the batch has them to itself.
    bool take(size_t& job) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] {
            if (next_ >= sizes_.size()) return true;
            if (running_ + lent_ >= cores_) return false;
            return held_ == 0 || held_ + cost(next_) <= bound_;
        });
        if (next_ >= sizes_.size()) return false;
        job = next_++;
        held_ += cost(job);
        ++running_;
        return true;
    }

    void done(size_t job) {
        {
            std::lock_guard lock(mutex_);
            held_ -= cost(job);
            unfinished_ -= sizes_[job];
            --running_;
        }
        freed_.notify_all();
    }

    // Lends running job `job` up to `most` threads for its picture's compression, as
    // threadsToLend says; given back by giveThreads.
    unsigned takeThreads(size_t job, unsigned most) {
        std::lock_guard lock(mutex_);
        // While jobs wait, every worker is about to run one.
        const size_t busy = next_ < sizes_.size() ? workers_ : running_;
        const size_t n = std::min<size_t>(
            most, threadsToLend(cores_, busy, lent_, sizes_[job], unfinished_ - sizes_[job]));
        lent_ += n;
        return unsigned(n);
    }

    void giveThreads(unsigned n) {
        {
            std::lock_guard lock(mutex_);
            lent_ -= n;
        }
        freed_.notify_all();
    }

  private:
    uint64_t cost(size_t job) const { return sizes_[job] + JobOverhead; }

    std::vector<uint64_t> sizes_;
    uint64_t bound_;
    size_t cores_;
    size_t workers_;
    uint64_t held_ = 0;
    uint64_t unfinished_ = 0;  // the sizes of the jobs not done
    size_t next_ = 0;
    size_t running_ = 0;
    size_t lent_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

}  // namespace

size_t threadsToLend(size_t cores, size_t busy, size_t lent, uint64_t size, uint64_t others) {
    const size_t free = cores - std::min(cores, busy + lent);
    if (cores > 1 && size * (cores - 1) > others) return std::max(free, cores - 1);
    return free;
}

std::vector<size_t> jobOrder(const std::vector<Job>& jobs, bool severalCores) {
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!severalCores) return order;
    std::map<const void*, uint64_t> largestOfGroup;
    for (const Job& job : jobs) {
        if (const void* group = job.source->readerGroup()) {
            uint64_t& largest = largestOfGroup[group];
            largest = std::max(largest, job.source->sizeHint());
        }
    }
    std::vector<uint64_t> rank(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        const void* group = jobs[i].source->readerGroup();
        rank[i] = group != nullptr ? largestOfGroup[group] : jobs[i].source->sizeHint();
    }
    std::stable_sort(order.begin(), order.end(),
                     [&rank](size_t a, size_t b) { return rank[a] > rank[b]; });
    return order;
}

bool exportToFile(const ArtSource& source, const DrawOptions& draw, const fs::path& picture,
                  std::vector<std::string>& warnings, std::string& error) {
    // Read before anything can fail: a file of an archive that is never read would have the
    // files passed on its way kept for it until the end.
    std::vector<uint8_t> bytes;
    if (!source.read(bytes, error)) return false;
    std::error_code ec;
    const fs::path folder = picture.parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    PictureFile file(picture);
    if (!file.open(error)) return false;
    FdSink sink(file.fd());
    if (!drawInto(bytes, source, draw, sink, warnings, error)) {
        if (sink.error() != 0) error = "cannot write " + picture.string() + ": " + error;
        return false;
    }
    return file.commit(error);
}

BatchCounts runBatch(const std::vector<Job>& jobs, const BatchSettings& settings,
                     std::FILE* messages) {
    Reporter reporter(messages, jobs.size(), settings.progress);
    newFileMode();
    const size_t threads = std::min<size_t>(size_t(std::max(settings.jobs, 1)), jobs.size());
    const std::vector<size_t> order = jobOrder(jobs, threads > 1);
    std::vector<uint64_t> sizes(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) sizes[i] = jobs[order[i]].source->sizeHint();
    JobQueue queue(std::move(sizes), settings.memoryBound, size_t(std::max(settings.jobs, 1)),
                   threads);
    std::atomic<size_t> made{0}, failed{0};
    auto work = [&] {
        std::vector<std::string> warnings;
        std::string error;
        DrawOptions draw = settings.draw;
        draw.compressionThreads.give = [&queue](unsigned n) { queue.giveThreads(n); };
        for (size_t i = 0; queue.take(i);) {
            const Job& job = jobs[order[i]];
            draw.compressionThreads.take = [&queue, i](unsigned most) {
                return queue.takeThreads(i, most);
            };
            warnings.clear();
            error.clear();
            const bool ok =
                settings.toStandardOutput
                    ? exportToStandardOutput(*job.source, draw, warnings, error)
                    : exportToFile(*job.source, draw, settings.outputFolder / job.picture, warnings,
                                   error);
            if (settings.warnings)
                for (const std::string& w : warnings) reporter.line(job.label + ": warning: " + w);
            if (ok) {
                ++made;
            } else {
                ++failed;
                reporter.line(job.label + ": " + error);
            }
            queue.done(i);
            reporter.fileDone();
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    reporter.finish();
    return {made.load(), failed.load()};
}

}  // namespace exporter
