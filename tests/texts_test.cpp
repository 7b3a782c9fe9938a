// The notices' bytes and the shown form of a path. The texts that the program has always shown
// are pinned byte for byte: they must never change. Our own notices are stated once, in
// app/texts.h: the conversion that makes their bytes is checked here on the letters that lie
// apart from the alphabet's run in the code page.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/notices.h"
#include "app/texts.h"

namespace texts = app::texts;

TEST(NoticeTexts, TheFixedTextsAreTheWindows1251BytesTheyHaveAlwaysBeen) {
  const struct {
    const char* name;
    std::string_view text;
    std::string_view bytes;
  } cases[] = {
      {"kNoticeCaption", texts::kNoticeCaption, "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 BDE"},
      {"kMissingFilesPrefix", texts::kMissingFilesPrefix, "\xC2 \xEF\xE0\xEF\xEA\xE5 "},
      {"kMissingFilesMiddle", texts::kMissingFilesMiddle,
       " \xEE\xF2\xF1\xF3\xF2\xF1\xF2\xE2\xF3\xFE\xF2 \xED\xE5\xEE\xE1\xF5\xEE\xE4\xE8\xEC\xFB\xE5 "
       "\xF1\xE8\xF1\xF2\xE5\xEC\xED\xFB\xE5 \xF4\xE0\xE9\xEB\xFB: "},
      {"kMissingFilesSeparator", texts::kMissingFilesSeparator, ", "},
      {"kMissingFilesStop", texts::kMissingFilesStop, "."},
      {"kSetupCannotRun", texts::kSetupCannotRun,
       " \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC "
       "\xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE0."},
      {"kRegistryFailed", texts::kRegistryFailed,
       "\xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xE7\xE0\xEF\xE8\xF1\xE0\xF2\xFC \xE8\xE7\xEC\xE5\xED\xE5\xED\xE8\xFF "
       "\xE2 \xF1\xE8\xF1\xF2\xE5\xEC\xED\xFB\xE9 \xF0\xE5\xE5\xF1\xF2\xF0. \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 "
       "\xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC \xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE0."},
      {"kSetupDone", texts::kSetupDone,
       "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 \xE4\xE2\xE8\xE6\xEA\xE0 \xE1\xE0\xE7 \xE4\xE0\xED\xED\xFB\xF5 "
       "\xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE0."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.bytes) << c.name;
}

// Kept for the whole test: a case's view must not outlive the text it views.
constexpr rtl::Windows1251 kAlphabetsEnds = u8"АБЯабя";
constexpr rtl::Windows1251 kLettersApart = u8"Ёё№«»—";
constexpr rtl::Windows1251 kAscii = u8"C:\\ .,:\n";

TEST(NoticeTexts, LettersBecomeTheirWindows1251Bytes) {
  const struct {
    std::string_view text;
    std::string_view bytes;
  } cases[] = {
      {kAlphabetsEnds, "\xC0\xC1\xDF\xE0\xE1\xFF"},
      {kLettersApart, "\xA8\xB8\xB9\xAB\xBB\x97"},
      {kAscii, "C:\\ .,:\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.bytes);
}

// A long folder would make the box wider than the screen: its shown copy is broken into lines.
TEST(PathInLines, BreaksAfterTheLastSeparatorThatFitsAndOnlyWhereALineIsFull) {
  const std::wstring fifty(50, L'd');
  const std::wstring line(app::kPathLineChars, L'x');
  const struct {
    const char* name;
    std::wstring path;
    std::wstring shown;
  } cases[] = {
      {"a short path", L"C:\\App\\", L"C:\\App\\"},
      {"a path of one full line", line, line},
      {"breaks after separators", L"C:\\" + fifty + L"\\" + fifty + L"\\" + fifty + L"\\",
       L"C:\\" + fifty + L"\\\n" + fifty + L"\\\n" + fifty + L"\\"},
      {"a name longer than a line is cut where the line is full", L"C:\\" + line + L"yy\\",
       L"C:\\\n" + line + L"\nyy\\"},
      {"no separator at all", line + line + L"z", line + L"\n" + line + L"\nz"},
      {"a character outside the BMP is not split", std::wstring(app::kPathLineChars - 1, L'x') + L"\U0001F600z",
       std::wstring(app::kPathLineChars - 1, L'x') + L"\n\U0001F600z"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::PathInLines(c.path), c.shown) << c.name;
}
