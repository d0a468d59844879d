// Paths without regard to ASCII case, as games written for Windows spell them: a path that does
// not exist as written is matched folder by folder against the names really on disk, so that
// "Data/Hero.BMP" finds "data/hero.bmp" and a file written to "DATA/new.txt" lands in "data".
#pragma once

#include <string>

namespace kestrel {

// The path as the disk spells it ("/" separators). A path that exists as written comes back
// unchanged. Otherwise each part that does not exist as written takes the spelling of a name
// in its folder that differs only in ASCII case (a name spelt exactly always wins; among
// several the byte-wise smallest); from the first part that matches nothing the rest stays as
// written. Folder listings are kept until the folder changes.
std::string SpeltAsOnDisk(const std::string& path);

}  // namespace kestrel
