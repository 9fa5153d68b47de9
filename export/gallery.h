// A static web site of a collection: an index of its packs, a page a pack with a grid of
// thumbnails and a table of SAUCE records, a page a SAUCE author and a page a group, and a
// filter box in plain JavaScript. It works from file:// as from any web server. A second run
// draws again only the pieces whose bytes or drawing options changed, and rewrites only the
// pages whose text changed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "inputs.h"
#include "options.h"

namespace exporter {

struct GallerySettings {
    DrawOptions draw;
    std::filesystem::path site;
    int jobs = 1;
    bool warnings = true;
    int thumbnailSize = 200;
};

struct GalleryCounts {
    size_t pieces = 0;  // on the site
    size_t drawn = 0;   // drawn in this run (the others were kept from the last)
    size_t failed = 0;
    bool written = true;  // false when a page could not be written
};

// The jobs of a gallery's inputs. With one input its subfolders and archives are the packs;
// with several, each input folder is a pack, its pictures in a folder of its name (a second
// folder of that name takes "-2").
JobList galleryJobs(const std::vector<std::string>& inputs, bool recursive);

// The pack of a job: the first folder of its picture's path (an archive or a subfolder of the
// input), else the folder the file lies in.
std::string packOf(const Job& job);

// Writes the site of `jobs` into `settings.site`; failures and warnings are reported on
// `messages`, one line each.
GalleryCounts makeGallery(const std::vector<Job>& jobs, const GallerySettings& settings,
                          std::FILE* messages);

}  // namespace exporter
