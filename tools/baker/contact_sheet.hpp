#pragma once

#include "baker.hpp"

#include <filesystem>
#include <string>

// A labelled grid of the pictures of one group, for looking at a set of frames side by side. A group is
// either a group of art/manifest.txt ("zombie basic walk") or a folder name ("zombies"). Each cell shows the
// picture on a checkerboard inside its canvas outline, with its name and size below; sounds and copies get a
// text cell.
class ContactSheet {
  public:
    // Returns the number of cells written; throws when the group matches nothing.
    static int write(const Baker& baker, const std::string& group, const std::filesystem::path& out);
};
