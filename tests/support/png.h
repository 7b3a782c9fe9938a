// Writing a picture as a PNG file, with no image library.
#pragma once

#include <string>

namespace testing_support {

// Writes width x height pixels, rgb holding three bytes (red, green, blue) for each, row by row
// from the top, as an uncompressed PNG file; tells whether the file was written.
bool WritePng(const std::string& path, int width, int height, const std::string& rgb);

}  // namespace testing_support
