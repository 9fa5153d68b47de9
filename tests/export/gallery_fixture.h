// A small collection for the gallery's tests: two packs, one with a FILE_ID.DIZ, pieces whose
// SAUCE records name their title, author and group, and one piece without a record.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "temp_dir.h"

namespace exporttest {

// Art with a SAUCE record naming its title, author and group, dated 4 July 1996.
inline std::string pieceWithSauce(const std::string& text, const std::string& title,
                                  const std::string& author, const std::string& group) {
    auto field = [](std::string s, size_t n) {
        s.resize(n, ' ');
        return s;
    };
    return text + "\r\n\x1a" + "SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20) +
           "19960704" + std::string(4, '\0') + "\x01\x01" + std::string(8, '\0') +
           std::string(2, '\0') + std::string(22, '\0');
}

// art/acid: FILE_ID.DIZ, BLUE.ANS (Ann Ink), RED.ANS (Bo Byte), both of the group "Acid & Co";
// art/ice: GREEN.ANS (Ann Ink, "Ice Crew") and "odd name #1.ans" without a record.
inline void writeCollection(const testsupport::TempDir& t) {
    t.write("art/acid/FILE_ID.DIZ", "ACID PACK 1996\r\nsixty pieces of art");
    t.write("art/acid/BLUE.ANS",
            pieceWithSauce("\x1b[44mblue\r\n\x1b[1;33msky \xdb\xdb\xb2\xb1\xb0\r\n"
                           "\x1b[0;36m\xc9\xcd\xcd\xbb\r\n\xc8\xcd\xcd\xbc",
                           "Blue Sky", "Ann Ink", "Acid & Co"));
    t.write("art/acid/RED.ANS", pieceWithSauce("\x1b[41mred", "Red <Sun>", "Bo Byte", "Acid & Co"));
    t.write("art/ice/GREEN.ANS", pieceWithSauce("\x1b[42mgreen", "Green", "Ann Ink", "Ice Crew"));
    t.write("art/ice/odd name #1.ans", "\x1b[43modd");
}

// A URL's path with its %XX escapes decoded.
inline std::string urlDecoded(const std::string& url) {
    std::string decoded;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            decoded += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += url[i];
        }
    }
    return decoded;
}

// Every src and href in `html`, a page of the site at `page` (its text, or its DOM as a
// browser holds it), names a file of the site.
inline void expectLinksResolve(const std::filesystem::path& page, const std::string& html) {
    std::smatch m;
    size_t links = 0;
    for (std::string rest = html;
         std::regex_search(rest, m, std::regex("(?:src|href)=\"([^\"#]+)\"")); rest = m.suffix()) {
        std::string target = m[1];
        if (target.starts_with("http")) continue;
        EXPECT_TRUE(std::filesystem::exists(page.parent_path() / urlDecoded(target)))
            << page << " links " << target;
        ++links;
    }
    EXPECT_GT(links, 0u) << page;
}

}  // namespace exporttest
