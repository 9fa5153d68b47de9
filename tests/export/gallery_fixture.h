// A small collection for the gallery's tests: two packs, one with a FILE_ID.DIZ, pieces whose
// SAUCE records name their title, author and group, and one piece without a record.
#pragma once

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
            pieceWithSauce("\x1b[44mblue", "Blue Sky", "Ann Ink", "Acid & Co"));
    t.write("art/acid/RED.ANS", pieceWithSauce("\x1b[41mred", "Red <Sun>", "Bo Byte", "Acid & Co"));
    t.write("art/ice/GREEN.ANS", pieceWithSauce("\x1b[42mgreen", "Green", "Ann Ink", "Ice Crew"));
    t.write("art/ice/odd name #1.ans", "\x1b[43modd");
}

}  // namespace exporttest
