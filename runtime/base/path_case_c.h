// Paths without regard to ASCII case and code page, as games written for Windows spell them: a
// path that does not exist as written is matched folder by folder against the names really on
// disk, so that "Data/Hero.BMP" finds "data/hero.bmp", "K\xFCche.bmp" finds the UTF-8
// "Küche.bmp", and a file written to "DATA/new.txt" lands in "data".
#pragma once

#include <string>

namespace kestrel {

// The path as the disk spells it ("/" separators). Game code names files in Windows-1252, the
// disk in UTF-8 (or, for files an older port wrote, in the game's own bytes). A path that
// exists as written comes back unchanged. Otherwise each part that does not exist as written
// takes its UTF-8 spelling when that exists, else the spelling of a name in its folder that
// differs only in ASCII case from the part or its UTF-8 spelling (a name spelt exactly always
// wins; among several the byte-wise smallest); from the first part that matches nothing the
// rest is spelt in UTF-8, so new files get UTF-8 names. Folder listings are kept until the
// folder changes.
std::string SpeltAsOnDisk(const std::string& path);

}  // namespace kestrel
