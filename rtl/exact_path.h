// A full path proven once, in the two spellings the system takes: the ANSI bytes that the engine's
// calls use and that are written into its files, and the one literal wide form that every wide
// call of this layer is given. Deriving a spelling anew at each call is how one of them came to
// name another entry (a folder whose name ends in a space lost it); a path whose ANSI bytes name
// another file than its wide form (a look-alike letter, a letter the code page lacks) would have
// the engine read one file and the program write another. No path is made without that proof.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rtl {

class ExactPath;

// "X:\" or "\\server\share\" at the start; a device path (\\.\, \\?\) is neither.
bool IsFullPath(std::wstring_view path);

// The same path without a \\?\ prefix, which names the same file: the engine's ANSI calls take
// no such prefix.
std::wstring WithoutLongPathPrefix(std::wstring_view path);

// The one way to make a path: path (UTF-16, with or without a \\?\ prefix) becomes one only when
// it is a full path whose conversion to the system's ANSI code page and back is exact.
std::optional<ExactPath> ExactPathOf(std::wstring_view path);

class ExactPath {
 public:
  const std::string& Ansi() const noexcept { return ansi_; }
  // The \\?\ form, which the system takes as it stands: no trailing space or dot is dropped.
  const std::wstring& Literal() const noexcept { return literal_; }
  // The native form (\??\), which a rename through a handle takes alike on every system.
  std::wstring Native() const;
  // The last name of the path, as the wide calls spell it; empty for a folder's path.
  std::wstring_view Name() const noexcept;

  // The path with text appended to its last name: a folder's path and a file's name, or a
  // file's path and a suffix, all of them the run's own names. ASCII text keeps the proof in
  // every code page, since a proven path ends on a whole character; other text is refused, with
  // EFOpenError naming the path.
  ExactPath operator+(std::string_view text) const;

 private:
  friend std::optional<ExactPath> ExactPathOf(std::wstring_view path);
  ExactPath(std::string ansi, std::wstring literal) : ansi_(std::move(ansi)), literal_(std::move(literal)) {}

  std::string ansi_;
  std::wstring literal_;
};

}  // namespace rtl
