// ombrel-export: text art files as PNG pictures, as a VGA shows them, many files at once.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "batch.h"
#include "inputs.h"
#include "options.h"
#include "pc/host/printable.h"

namespace {

constexpr int Made = 0;
constexpr int SomeFailed = 1;
constexpr int UsageError = 2;

int usageError(const std::string& message) {
    std::fprintf(stderr, "ombrel-export: %s\nTry 'ombrel-export --help'.\n",
                 pc::printable(message).c_str());
    return UsageError;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace exporter;
    Options options;
    std::string error;
    switch (parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        case Command::Help:
            std::fputs(helpText(), stdout);
            return Made;
        case Command::Version:
            std::printf("ombrel-export %s\n", OMBREL_VERSION);
            return Made;
        case Command::UsageError:
            return usageError(error);
        case Command::Run:
            break;
    }

    // A picture over the file size limit fails as a full disk would, and the batch goes on.
    std::signal(SIGXFSZ, SIG_IGN);
    std::error_code ec;
    if (options.output == "-" && std::filesystem::is_directory(options.inputs[0], ec))
        return usageError("-o - writes the picture of one file, and " + options.inputs[0] +
                          " is a folder");
    JobList list = collectJobs(options.inputs, options.recursive);
    if (options.output == "-" && list.jobs.size() > 1)
        return usageError("-o - writes the picture of one file, and " + options.inputs[0] +
                          " holds " + std::to_string(list.jobs.size()) + " art files");
    for (const Refusal& r : list.refused)
        std::fprintf(stderr, "ombrel-export: %s\n",
                     pc::printable(r.label + ": " + r.reason).c_str());

    BatchSettings settings;
    settings.draw = options.draw;
    settings.toStandardOutput = options.output == "-";
    if (!settings.toStandardOutput) settings.outputFolder = options.output;
    settings.jobs =
        options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    settings.progress = !options.quiet && !settings.toStandardOutput && ::isatty(STDERR_FILENO);
    const BatchCounts counts = runBatch(list.jobs, settings, stderr);
    return counts.failed == 0 && list.refused.empty() ? Made : SomeFailed;
}
