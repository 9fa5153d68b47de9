#include "gallery.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "html_output.h"
#include "pc/host/cp437.h"
#include "pc/host/printable.h"
#include "render.h"
#include "sauce_print.h"
#include "text_output.h"
#include "thumbnail.h"

namespace exporter {

namespace fs = std::filesystem;

namespace {

// What the last run drew, one line a piece: a run draws again only what changed.
constexpr const char* ManifestName = ".ombrel-gallery";

struct Piece {
    uint64_t hash = 0;    // of the file's bytes and the drawing options
    std::string picture;  // its path under pictures/ and thumbs/
    std::string pack;
    std::string label;
    std::string title, author, group, date;  // UTF-8
    uint64_t bytes = 0;
    std::string font;
    int32_t columns = 0;
    int32_t rows = 0;
    uint32_t thumbWidth = 0;
    uint32_t thumbHeight = 0;
    std::string diz;  // the text of a FILE_ID.DIZ
    bool ok = false;
};

uint64_t fnv(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Everything of the options that changes a picture or a thumbnail.
uint64_t optionsHash(const DrawOptions& d, int thumbnailSize) {
    std::ostringstream s;
    s << OMBREL_VERSION << '|' << int(d.rules) << '|' << d.columns << '|' << d.dots.value_or(0)
      << '|' << d.font << '|' << int(d.ice.value_or(false)) + 2 * d.ice.has_value() << '|'
      << int(d.aspect.value_or(false)) + 2 * d.aspect.has_value() << '|' << d.animate << '|'
      << d.scale << '|' << d.transparent << '|' << thumbnailSize;
    const std::string text = s.str();
    return fnv(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string escaped(const std::string& field) {
    std::string out;
    for (char c : field) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

std::string manifestLine(const Piece& p) {
    const std::string fields[] = {std::to_string(p.hash),
                                  p.picture,
                                  p.pack,
                                  p.label,
                                  p.title,
                                  p.author,
                                  p.group,
                                  p.date,
                                  std::to_string(p.bytes),
                                  p.font,
                                  std::to_string(p.columns),
                                  std::to_string(p.rows),
                                  std::to_string(p.thumbWidth),
                                  std::to_string(p.thumbHeight),
                                  p.diz};
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + escaped(f);
    return line + "\n";
}

std::map<std::string, Piece> readManifest(const fs::path& file) {
    std::map<std::string, Piece> pieces;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(unescaped(field));
        if (f.size() == 14) f.emplace_back();
        if (f.size() != 15) continue;
        Piece p;
        try {
            p.hash = std::stoull(f[0]);
            p.bytes = std::stoull(f[8]);
            p.columns = std::stoi(f[10]);
            p.rows = std::stoi(f[11]);
            p.thumbWidth = uint32_t(std::stoul(f[12]));
            p.thumbHeight = uint32_t(std::stoul(f[13]));
        } catch (const std::exception&) {
            continue;
        }
        p.picture = f[1];
        p.pack = f[2];
        p.label = f[3];
        p.title = f[4];
        p.author = f[5];
        p.group = f[6];
        p.date = f[7];
        p.font = f[9];
        p.diz = f[14];
        p.ok = true;
        pieces[p.picture] = p;
    }
    return pieces;
}

// Writes a file through a temporary name beside it.
bool writeFile(const fs::path& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.parent_path() / ("." + path.filename().string() + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            error = "cannot write " + path.string() + ": " + std::strerror(errno);
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot write " + path.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Writes a page only where its text changed; gives false on a failed write.
bool writeIfChanged(const fs::path& path, const std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        const std::string old((std::istreambuf_iterator<char>(in)), {});
        if (old == text) return true;
    }
    return writeFile(path, text, error);
}

// A path as a URL's path: bytes other than letters, digits, "-._~/" percent-encoded.
std::string urlPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/", c) != nullptr) {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A name for a page's file: its letters and digits, others as "_", unique among `taken`.
std::string pageName(const std::string& name, std::set<std::string>& taken) {
    std::string base;
    for (unsigned char c : name) base += std::isalnum(c) || c == '-' || c == '.' ? char(c) : '_';
    if (base.empty() || base[0] == '.') base = "_" + base;
    base = base.substr(0, 80);
    std::string page = base;
    for (int n = 2; !taken.insert(lowered(page)).second; ++n) page = base + "-" + std::to_string(n);
    return page;
}

bool digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string yearOf(const std::string& date) {
    if (date.size() < 4 || !digits(std::string_view(date).substr(0, 4))) return {};
    const int year = std::stoi(date.substr(0, 4));
    return year >= 1980 && year <= 2100 ? date.substr(0, 4) : std::string();
}

std::string dateShown(const std::string& date) {
    if (date.size() == 8 && digits(date))
        return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    return date;
}

std::string sizeShown(uint64_t bytes) {
    if (bytes < 10000) return std::to_string(bytes) + " B";
    return std::to_string((bytes + 512) / 1024) + " KB";
}

std::string fileNameOf(const std::string& picture) {
    std::string name = fs::path(picture).filename().string();
    if (name.size() > 4 && name.ends_with(".png")) name.resize(name.size() - 4);
    return name;
}

// The width and height in a PNG's header.
void pngSize(const std::string& png, uint32_t& width, uint32_t& height) {
    auto be32 = [&png](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    width = png.size() >= 24 ? be32(16) : 0;
    height = png.size() >= 24 ? be32(20) : 0;
}

// The characters of drawn art as plain text, rows without their trailing blanks.
std::string plainText(const DrawnArt& art) {
    const CodePage page = codePageOf("");
    std::string text;
    for (int32_t r = 0; r < art.canvas->rows(); ++r) {
        std::string line;
        for (int32_t c = 0; c < art.columns; ++c)
            pc::appendUtf8(line, page[art.canvas->at(r, c).ch]);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    while (text.ends_with("\n\n")) text.pop_back();
    return text;
}

class Messages {
  public:
    explicit Messages(std::FILE* out) : out_(out) {}
    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::fprintf(out_, "ombrel-export: %s\n", pc::printable(text).c_str());
    }

  private:
    std::FILE* out_;
    std::mutex mutex_;
};

// One piece drawn, its picture and thumbnail written, or kept from the last run.
bool makePiece(const Job& job, const GallerySettings& settings,
               const std::map<std::string, Piece>& last, Piece& piece, bool& drawn,
               std::vector<std::string>& warnings, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!job.source->read(bytes, error)) return false;
    piece.picture = job.picture.generic_string();
    piece.hash =
        fnv(bytes.data(), bytes.size(), optionsHash(settings.draw, settings.thumbnailSize));
    const fs::path picture = settings.site / "pictures" / piece.picture;
    const fs::path thumb = settings.site / "thumbs" / piece.picture;
    if (auto it = last.find(piece.picture); it != last.end() && it->second.hash == piece.hash &&
                                            fs::exists(picture) && fs::exists(thumb)) {
        piece = it->second;
        drawn = false;
        return true;
    }
    drawn = true;
    DrawnArt art;
    if (!drawArt(bytes, job.source->name(), settings.draw, art, warnings, error)) return false;
    std::string png;
    const png::ByteSink sink = [&png](const uint8_t* d, size_t n) {
        png.append(reinterpret_cast<const char*>(d), n);
        return true;
    };
    if (!writePicture(art, sink, warnings, error) || !writeFile(picture, png, error)) return false;
    const art::Sauce& s = art.sauce;
    piece.title = sauceText(s.title);
    piece.author = sauceText(s.author);
    piece.group = sauceText(s.group);
    piece.date = sauceText(s.date);
    piece.font = sauceText(textFontName(settings.draw, s));
    piece.bytes = s.present ? s.artBytes : bytes.size();
    piece.columns = art.columns;
    piece.rows = art.canvas->rows();
    if (lowered(job.source->name()) == "file_id.diz") piece.diz = plainText(art);
    fitThumbnail(art, settings.thumbnailSize);
    png.clear();
    if (!writePicture(art, sink, warnings, error) || !writeFile(thumb, png, error)) return false;
    pngSize(png, piece.thumbWidth, piece.thumbHeight);
    return true;
}

constexpr const char* Style =
    R"(body{background:#202024;color:#d0d0d0;font:15px/1.4 sans-serif;margin:0 16px 32px}
a{color:#9cf}
nav{margin:12px 0}
h1{font-size:22px;margin:8px 0}
input#filter{font-size:15px;padding:4px 8px;width:24em;margin:8px 0}
table{border-collapse:collapse;margin:16px 0}
td,th{padding:3px 10px;text-align:left;vertical-align:top;border-bottom:1px solid #333}
pre.diz{margin:0;font:12px/1.2 monospace;color:#bbb}
.grid{display:flex;flex-wrap:wrap;gap:12px;margin:12px 0}
.grid figure{margin:0;width:200px}
.grid img{display:block}
.grid figcaption{font-size:12px;word-break:break-all}
[hidden]{display:none!important}
)";

constexpr const char* Script =
    R"(// The filter box: shows the items whose names, titles, authors or groups hold every word typed.
document.addEventListener("DOMContentLoaded", function () {
  var box = document.getElementById("filter");
  if (!box) return;
  var items = document.querySelectorAll("[data-search]");
  box.addEventListener("input", function () {
    var words = box.value.toLowerCase().split(/\s+/).filter(function (w) { return w; });
    for (var i = 0; i < items.length; i++) {
      var text = items[i].getAttribute("data-search");
      items[i].hidden = !words.every(function (w) { return text.indexOf(w) >= 0; });
    }
  });
});
)";

struct Site {
    std::vector<const Piece*> pieces;  // in the order of their pictures
    std::map<std::string, std::vector<const Piece*>> packs, authors, groups;
    std::map<std::string, std::string> packPage, authorPage, groupPage;  // name: file name
};

std::string head(const std::string& title, const std::string& root) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           htmlEscaped(title) + "</title>\n<link rel=\"stylesheet\" href=\"" + root +
           "gallery.css\">\n<script src=\"" + root + "gallery.js\"></script>\n</head>\n<body>\n" +
           "<nav><a href=\"" + root + "index.html\">Packs</a> \xc2\xb7 <a href=\"" + root +
           "authors.html\">Authors</a> \xc2\xb7 <a href=\"" + root +
           "groups.html\">Groups</a></nav>\n<h1>" + htmlEscaped(title) + "</h1>\n" +
           "<input id=\"filter\" type=\"search\" placeholder=\"Filter: names, titles, authors, "
           "groups\">\n";
}

constexpr const char* Tail = "</body>\n</html>\n";

std::string searchText(const Piece& p) {
    return htmlEscaped(lowered(fileNameOf(p.picture) + " " + p.pack + " " + p.title + " " +
                               p.author + " " + p.group));
}

std::string thumbImage(const Piece& p, const std::string& root) {
    return "<img src=\"" + root + "thumbs/" + urlPath(p.picture) + "\" width=\"" +
           std::to_string(p.thumbWidth) + "\" height=\"" + std::to_string(p.thumbHeight) +
           "\" alt=\"" + htmlEscaped(fileNameOf(p.picture)) + "\">";
}

std::string nameLink(const std::string& name, const std::map<std::string, std::string>& pages,
                     const std::string& folder, const std::string& root) {
    const auto it = pages.find(name);
    if (name.empty() || it == pages.end()) return htmlEscaped(name);
    return "<a href=\"" + root + folder + "/" + urlPath(it->second) + ".html\">" +
           htmlEscaped(name) + "</a>";
}

// The grid of a list of pieces and the table of their records.
std::string piecesBody(const std::vector<const Piece*>& pieces, const Site& site, bool withPack) {
    const std::string root = "../";
    std::string out = "<div class=\"grid\">\n";
    for (const Piece* p : pieces)
        out += "<figure data-search=\"" + searchText(*p) + "\"><a href=\"" + root + "pictures/" +
               urlPath(p->picture) + "\">" + thumbImage(*p, root) + "</a><figcaption>" +
               htmlEscaped(fileNameOf(p->picture)) + "</figcaption></figure>\n";
    out += "</div>\n<table>\n<tr><th>File</th>";
    if (withPack) out += "<th>Pack</th>";
    out +=
        "<th>Title</th><th>Author</th><th>Group</th><th>Date</th><th>Size</th><th>Font</th>"
        "<th>Width</th></tr>\n";
    for (const Piece* p : pieces) {
        out += "<tr data-search=\"" + searchText(*p) + "\"><td><a href=\"" + root + "pictures/" +
               urlPath(p->picture) + "\">" + htmlEscaped(fileNameOf(p->picture)) + "</a></td>";
        if (withPack) out += "<td>" + nameLink(p->pack, site.packPage, "packs", root) + "</td>";
        out += "<td>" + htmlEscaped(p->title) + "</td><td>" +
               nameLink(p->author, site.authorPage, "authors", root) + "</td><td>" +
               nameLink(p->group, site.groupPage, "groups", root) + "</td><td>" +
               htmlEscaped(dateShown(p->date)) + "</td><td>" + sizeShown(p->bytes) + "</td><td>" +
               htmlEscaped(p->font) + "</td><td>" + std::to_string(p->columns) + "</td></tr>\n";
    }
    return out + "</table>\n";
}

std::string indexPage(const Site& site) {
    std::string out = head("Packs", "") +
                      "<table>\n<tr><th></th><th>Pack</th><th>Pieces</th>"
                      "<th>Year</th><th>FILE_ID.DIZ</th></tr>\n";
    for (const auto& [name, pieces] : site.packs) {
        // The first piece that is not the description, where there is one.
        const Piece* first = nullptr;
        const Piece* diz = nullptr;
        std::set<std::string> years;
        std::string search = lowered(name);
        for (const Piece* p : pieces) {
            if (!p->diz.empty() && diz == nullptr) diz = p;
            if (first == nullptr && p->diz.empty()) first = p;
            if (std::string y = yearOf(p->date); !y.empty()) years.insert(y);
            search += " " + lowered(fileNameOf(p->picture) + " " + p->title + " " + p->author +
                                    " " + p->group);
        }
        if (first == nullptr) first = pieces.front();
        std::string year;
        if (!years.empty())
            year = *years.begin() + (years.size() > 1 ? "\xe2\x80\x93" + *years.rbegin() : "");
        const std::string link = "packs/" + urlPath(site.packPage.at(name)) + ".html";
        out += "<tr data-search=\"" + htmlEscaped(search) + "\"><td><a href=\"" + link + "\">" +
               thumbImage(*first, "") + "</a></td><td><a href=\"" + link + "\">" +
               htmlEscaped(name) + "</a></td><td>" + std::to_string(pieces.size()) + "</td><td>" +
               year + "</td><td>" +
               (diz ? "<pre class=\"diz\">" + htmlEscaped(diz->diz) + "</pre>" : std::string()) +
               "</td></tr>\n";
    }
    return out + "</table>\n" + Tail;
}

std::string namesPage(const std::string& title,
                      const std::map<std::string, std::vector<const Piece*>>& names,
                      const std::map<std::string, std::string>& pages, const std::string& folder) {
    std::string out = head(title, "") + "<table>\n";
    for (const auto& [name, pieces] : names)
        out += "<tr data-search=\"" + htmlEscaped(lowered(name)) + "\"><td><a href=\"" + folder +
               "/" + urlPath(pages.at(name)) + ".html\">" + htmlEscaped(name) + "</a></td><td>" +
               std::to_string(pieces.size()) + (pieces.size() == 1 ? " piece" : " pieces") +
               "</td></tr>\n";
    return out + "</table>\n" + Tail;
}

// The name of an input folder: its last part, or the real folder's for "." and "..".
std::string folderName(const std::string& input) {
    std::error_code ec;
    fs::path path = fs::path(input).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    if (path.filename() == "." || path.filename() == ".." || path.empty())
        path = fs::weakly_canonical(fs::absolute(input, ec), ec);
    const std::string name = path.filename().string();
    return name.empty() ? std::string("art") : name;
}

}  // namespace

JobList galleryJobs(const std::vector<std::string>& inputs, bool recursive) {
    if (inputs.size() < 2) return collectJobs(inputs, recursive);
    JobList all;
    std::set<std::string> folders;
    std::set<fs::path> pictures;
    for (const std::string& input : inputs) {
        JobList one = collectJobs({input}, recursive);
        fs::path folder;
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            const std::string name = folderName(input);
            std::string unique = name;
            for (int n = 2; !folders.insert(lowered(unique)).second; ++n)
                unique = name + "-" + std::to_string(n);
            folder = unique;
        }
        for (Job& job : one.jobs) {
            job.picture = folder / job.picture;
            if (!pictures.insert(job.picture).second) {
                all.refused.push_back(
                    {job.label, "another input makes the same picture " + job.picture.string()});
                continue;
            }
            all.jobs.push_back(std::move(job));
        }
        all.refused.insert(all.refused.end(), one.refused.begin(), one.refused.end());
    }
    return all;
}

std::string packOf(const Job& job) {
    const fs::path folder = job.picture.parent_path();
    if (!folder.empty()) return folder.begin()->string();
    const std::string name = fs::path(job.label).parent_path().filename().string();
    return name.empty() || name == "." ? std::string("art") : name;
}

GalleryCounts makeGallery(const std::vector<Job>& jobs, const GallerySettings& settings,
                          std::FILE* messages) {
    GalleryCounts counts;
    Messages report(messages);
    const std::map<std::string, Piece> last = readManifest(settings.site / ManifestName);
    std::vector<Piece> pieces(jobs.size());
    std::atomic<size_t> next{0}, drawn{0}, failed{0};
    auto work = [&] {
        std::vector<std::string> warnings;
        std::string error;
        for (size_t i = next++; i < jobs.size(); i = next++) {
            warnings.clear();
            error.clear();
            bool fresh = false;
            pieces[i].ok = makePiece(jobs[i], settings, last, pieces[i], fresh, warnings, error);
            pieces[i].label = jobs[i].label;
            pieces[i].pack = packOf(jobs[i]);
            if (settings.warnings)
                for (const std::string& w : warnings)
                    report.line(jobs[i].label + ": warning: " + w);
            if (!pieces[i].ok) {
                ++failed;
                report.line(jobs[i].label + ": " + error);
            } else if (fresh) {
                ++drawn;
            }
        }
    };
    const size_t threads = std::min<size_t>(size_t(std::max(settings.jobs, 1)), jobs.size());
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    counts.drawn = drawn;
    counts.failed = failed;

    Site site;
    for (const Piece& p : pieces)
        if (p.ok) site.pieces.push_back(&p);
    std::sort(site.pieces.begin(), site.pieces.end(),
              [](const Piece* a, const Piece* b) { return a->picture < b->picture; });
    counts.pieces = site.pieces.size();
    for (const Piece* p : site.pieces) {
        site.packs[p->pack].push_back(p);
        if (!p->author.empty()) site.authors[p->author].push_back(p);
        if (!p->group.empty()) site.groups[p->group].push_back(p);
    }
    std::set<std::string> taken;
    for (const auto& [name, list] : site.packs) site.packPage[name] = pageName(name, taken);
    taken.clear();
    for (const auto& [name, list] : site.authors) site.authorPage[name] = pageName(name, taken);
    taken.clear();
    for (const auto& [name, list] : site.groups) site.groupPage[name] = pageName(name, taken);

    // The pages, each written where its text changed; pages and pictures of the last run that
    // this one has no more are removed.
    std::set<fs::path> kept;
    std::string error;
    auto page = [&](const fs::path& relative, const std::string& text) {
        kept.insert(relative);
        if (!writeIfChanged(settings.site / relative, text, error)) {
            report.line(error);
            counts.written = false;
        }
    };
    page("gallery.css", Style);
    page("gallery.js", Script);
    page("index.html", indexPage(site));
    page("authors.html", namesPage("Authors", site.authors, site.authorPage, "authors"));
    page("groups.html", namesPage("Groups", site.groups, site.groupPage, "groups"));
    for (const auto& [name, list] : site.packs)
        page(fs::path("packs") / (site.packPage[name] + ".html"),
             head(name, "../") + piecesBody(list, site, false) + Tail);
    for (const auto& [name, list] : site.authors)
        page(fs::path("authors") / (site.authorPage[name] + ".html"),
             head(name, "../") + piecesBody(list, site, true) + Tail);
    for (const auto& [name, list] : site.groups)
        page(fs::path("groups") / (site.groupPage[name] + ".html"),
             head(name, "../") + piecesBody(list, site, true) + Tail);
    std::error_code ec;
    for (const char* folder : {"packs", "authors", "groups"}) {
        for (auto it = fs::directory_iterator(settings.site / folder, ec);
             !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path relative = fs::path(folder) / it->path().filename();
            std::error_code removed;
            if (!kept.count(relative)) fs::remove(it->path(), removed);
        }
    }
    std::set<std::string> present;
    std::string manifest;
    for (const Piece* p : site.pieces) {
        present.insert(p->picture);
        manifest += manifestLine(*p);
    }
    for (const auto& [picture, old] : last) {
        if (present.count(picture)) continue;
        fs::remove(settings.site / "pictures" / picture, ec);
        fs::remove(settings.site / "thumbs" / picture, ec);
    }
    page(ManifestName, manifest);
    return counts;
}

}  // namespace exporter
