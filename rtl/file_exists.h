// The file-existence test used before a file is read or counted as present.
#pragma once

#include <string>

namespace rtl {

// True when path names a directory entry that is not a directory and whose last-write time,
// as local time, fits a DOS date and time (1980 to 2107). Any failure counts as missing.
bool FileExists(const std::string& path) noexcept;

}  // namespace rtl
