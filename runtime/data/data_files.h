// Data archives.
//
// A data file missing on disk is looked up, by its last path component and ignoring case, in
// one of two Shoebox archives: the image archive (pictures, fonts, sounds, key/value and line
// files) and the data archive (music and video). Both start as the program's folder, which is
// no archive, so nothing is found there until SetShoebox names real archive files.
#pragma once

#include "values/value_string.h"

namespace kestrel {

void SetShoebox(const ValueString& imageArchive, const ValueString& dataArchive);  // archive paths

}  // namespace kestrel
