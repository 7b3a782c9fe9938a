// A full path made once, in the two spellings the system takes: the ANSI bytes that the engine's
// calls use and that are written into its files, and the one literal wide form that every wide
// call of this layer is given. Deriving a spelling anew at each call is how one of them came to
// name another entry (a folder whose name ends in a space lost it).
#pragma once

#include <string>
#include <string_view>

namespace rtl {

class ExactPath {
 public:
  ExactPath() = default;
  // ansi is a full path (a drive letter or a share) in the system's ANSI code page whose
  // conversion to UTF-16 and back is exact; the caller has proven that.
  explicit ExactPath(std::string ansi);

  const std::string& Ansi() const noexcept { return ansi_; }
  // The \\?\ form, which the system takes as it stands: no trailing space or dot is dropped.
  const std::wstring& Literal() const noexcept { return literal_; }
  // The native form (\??\), which a rename through a handle takes alike on every system.
  std::wstring Native() const;
  // The last name of the path, as the wide calls spell it; empty for a folder's path.
  std::wstring_view Name() const noexcept;

  // The path with text appended to its last name: a folder's path and a file's name, or a
  // file's path and a suffix.
  ExactPath operator+(std::string_view text) const;

 private:
  std::string ansi_;
  std::wstring literal_;
};

}  // namespace rtl
