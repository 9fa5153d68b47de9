// ombrel-export: text art files as PNG pictures, as a VGA shows them, many files at once; also
// as text for terminals, as web pages, as a gallery site, and as thumbnails for file managers.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch.h"
#include "fonts.h"
#include "gallery.h"
#include "inputs.h"
#include "options.h"
#include "pc/host/printable.h"
#include "sauce_print.h"

namespace fs = std::filesystem;

namespace {

constexpr int Made = 0;
constexpr int SomeFailed = 1;
constexpr int UsageError = 2;

int usageError(const std::string& message) {
    std::fprintf(stderr, "ombrel-export: %s\nTry 'ombrel-export --help'.\n",
                 pc::printable(message).c_str());
    return UsageError;
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Where the output folder already holds a file with the name of a folder the pictures go in
// (an archive's pictures, exported in the archive's own folder), that folder takes another
// name: the archive's name without its extension (PACK.zip -> PACK/, as unpackers name it),
// else with ".pictures" added. Nothing already there is replaced.
void avoidFileClashes(std::vector<exporter::Job>& jobs, const fs::path& outputFolder) {
    std::map<fs::path, fs::path> renamed;  // a folder path below the output, as it is written
    for (exporter::Job& job : jobs) {
        const fs::path folder = job.picture.parent_path();
        if (folder.empty()) continue;
        auto known = renamed.find(folder);
        if (known == renamed.end()) {
            fs::path made;
            for (const fs::path& part : folder) {
                fs::path next = made / part;
                if (fs::exists(outputFolder / next) && !isFolder(outputFolder / next)) {
                    fs::path stem = made / part.stem();
                    if (part.stem() == part ||
                        (fs::exists(outputFolder / stem) && !isFolder(outputFolder / stem)))
                        stem = made / (part.string() + ".pictures");
                    next = stem;
                }
                made = next;
            }
            known = renamed.emplace(folder, made).first;
        }
        job.picture = known->second / job.picture.filename();
    }
}

// The files of a format other than PNG end in its own extension instead of .png.
void renameForFormat(std::vector<exporter::Job>& jobs, exporter::OutputFormat format) {
    if (format == exporter::OutputFormat::Png) return;
    for (exporter::Job& job : jobs) job.picture.replace_extension(exporter::extensionOf(format));
}

std::string closingLine(const exporter::BatchCounts& counts, exporter::OutputFormat format,
                        const std::string& where, double seconds) {
    const bool picture =
        format == exporter::OutputFormat::Png || format == exporter::OutputFormat::Gif;
    const char* what = picture ? "picture" : "file";
    std::string line = std::to_string(counts.made) + " " + what + (counts.made == 1 ? "" : "s") +
                       " in " + where + ", " + std::to_string(counts.failed) + " failed";
    char time[32];
    std::snprintf(time, sizeof time, ", %.2f s", seconds);
    return line + time;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace exporter;
    const auto start = std::chrono::steady_clock::now();
    Options options;
    std::string error;
    switch (parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        case Command::Help:
            std::fputs(helpText(), stdout);
            return Made;
        case Command::Version:
            std::printf("ombrel-export %s\n", OMBREL_VERSION);
            return Made;
        case Command::ListFonts:
            std::fputs(fontList().c_str(), stdout);
            return Made;
        case Command::UsageError:
            return usageError(error);
        case Command::Run:
            break;
    }

    // A picture over the file size limit fails as a full disk would, and the batch goes on.
    std::signal(SIGXFSZ, SIG_IGN);
    const bool toStandardOutput = options.output == "-";
    const bool picture =
        options.draw.format == OutputFormat::Png || options.draw.format == OutputFormat::Gif;
    if (toStandardOutput && picture && !options.printSauce && ::isatty(STDOUT_FILENO))
        return usageError(
            "a picture is not written to a terminal: redirect standard output "
            "or name a file with -o");
    // An output that names an existing file, or a name with an output's extension, is one file.
    OutputFormat named;
    const bool outputIsFile =
        !options.output.empty() && !toStandardOutput && !options.gallery &&
        !isFolder(options.output) &&
        (isRegularFile(options.output) || formatOfName(options.output, named));
    if (outputIsFile && options.inputs.size() > 1)
        return usageError("-o " + options.output + " names one file, and " +
                          std::to_string(options.inputs.size()) +
                          " inputs are given: name a folder for them");
    if ((toStandardOutput || outputIsFile) && isFolder(options.inputs[0]))
        return usageError("-o " + options.output + " takes the output of one file, and " +
                          options.inputs[0] + " is a folder");

    JobList list = options.gallery ? galleryJobs(options.inputs, options.recursive)
                                   : collectJobs(options.inputs, options.recursive);
    if ((toStandardOutput || outputIsFile) && list.jobs.size() > 1)
        return usageError("-o " + options.output + " takes the output of one file, and " +
                          options.inputs[0] + " holds " + std::to_string(list.jobs.size()) +
                          " art files");
    for (const Refusal& r : list.refused)
        std::fprintf(stderr, "ombrel-export: %s\n",
                     pc::printable(r.label + ": " + r.reason).c_str());

    const int jobs =
        options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    if (options.printSauce) {
        const bool allRead = printSauce(list.jobs, options.json, stdout, stderr);
        return allRead && list.refused.empty() ? Made : SomeFailed;
    }
    if (options.gallery) {
        GallerySettings gallery;
        gallery.draw = options.draw;
        gallery.site = options.output;
        gallery.jobs = jobs;
        gallery.warnings = !options.quiet;
        const GalleryCounts counts = makeGallery(list.jobs, gallery, stderr);
        if (!options.quiet) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr,
                         "ombrel-export: %zu pieces in %s/index.html, %zu drawn anew, %zu failed, "
                         "%.2f s\n",
                         counts.pieces, pc::printable(options.output).c_str(), counts.drawn,
                         counts.failed + list.refused.size(), seconds);
        }
        return counts.failed == 0 && counts.written && list.refused.empty() ? Made : SomeFailed;
    }

    BatchSettings settings;
    settings.draw = options.draw;
    settings.toStandardOutput = toStandardOutput;
    std::string where = options.output.empty() ? "." : options.output;
    if (outputIsFile && list.jobs.size() == 1) {
        list.jobs[0].picture = options.output;
    } else if (!toStandardOutput) {
        settings.outputFolder = where;
        renameForFormat(list.jobs, options.draw.format);
        avoidFileClashes(list.jobs, settings.outputFolder);
        if (!where.ends_with('/')) where += '/';
    }
    settings.jobs = jobs;
    settings.progress = !options.quiet && !toStandardOutput && ::isatty(STDERR_FILENO);
    settings.warnings = !options.quiet;
    BatchCounts counts = runBatch(list.jobs, settings, stderr);
    counts.failed += list.refused.size();
    if (!options.quiet && !toStandardOutput) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(
            stderr, "ombrel-export: %s\n",
            pc::printable(closingLine(counts, options.draw.format, where, seconds)).c_str());
    }
    return counts.failed == 0 ? Made : SomeFailed;
}
