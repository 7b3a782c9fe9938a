// The documents quote the notices as the program shows them: each quoted Russian text of the
// README and the read-me that stands for a notice is found, piece by piece between its "…", in
// one notice of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/notices.h"
#include "app/run_sequence.h"
#include "app/texts.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

namespace {

using testing_support::ToUtf8;

constexpr std::string_view kEllipsis = "…";

// The project's file at relative (with "/"), through Wine's drive Z:, which is the host's root.
std::string SourceFile(std::string relative) {
  std::string path = "Z:" ENGINE_SOURCE_DIR "/" + relative;
  std::replace(path.begin(), path.end(), '/', '\\');
  return testing_support::ReadFileBytes(path);
}

// Every notice the program can show, in UTF-8, for a sample folder.
std::vector<std::string> Notices() {
  namespace texts = app::texts;
  const std::string_view missing[] = {"Other.btl"};
  std::vector<std::string> notices = {
      ToUtf8(app::FixedText(texts::kSetupDone)),
      ToUtf8(app::FixedText(texts::kRegistryFailed)),
      ToUtf8(app::MissingFilesNotice("C:\\App\\", missing)),
  };
  for (const app::FolderProblem problem : {app::FolderProblem::NoAnsiSpelling, app::FolderProblem::PathTooLong,
                                           app::FolderProblem::NotFullPath, app::FolderProblem::BeyondSystemLimit}) {
    app::ProgramFolder folder;
    folder.trueFolder = L"C:\\App\\";
    folder.problem = problem;
    notices.push_back(ToUtf8(app::FolderNoticeText(folder)));
  }
  return notices;
}

// The texts in double quotes within one line of text that stand for a notice: with Cyrillic
// letters, and "…" where the notice names something, or three words at least (shorter quotes
// name Windows' own labels, such as "Приложение").
std::vector<std::string> QuotedNotices(const std::string& text) {
  std::vector<std::string> quotes;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    for (std::size_t open = text.find('"', lineStart); open < lineEnd; open = text.find('"', open)) {
      const std::size_t close = text.find('"', open + 1);
      if (close >= lineEnd) break;
      const std::string quote = text.substr(open + 1, close - open - 1);
      const bool cyrillic = quote.find("\xD0") != std::string::npos || quote.find("\xD1") != std::string::npos;
      const bool names = quote.find(kEllipsis) != std::string::npos;
      if (cyrillic && (names || std::count(quote.begin(), quote.end(), ' ') >= 2)) quotes.push_back(quote);
      open = close + 1;
    }
    lineStart = lineEnd + 1;
  }
  return quotes;
}

// The pieces of a quote between its "…", each trimmed of spaces.
std::vector<std::string> Pieces(const std::string& quote) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= quote.size()) {
    std::size_t end = quote.find(kEllipsis, start);
    if (end == std::string::npos) end = quote.size();
    std::string piece = quote.substr(start, end - start);
    piece.erase(0, piece.find_first_not_of(' '));
    piece.erase(piece.find_last_not_of(' ') + 1);
    if (!piece.empty()) pieces.push_back(piece);
    start = end + kEllipsis.size();
  }
  return pieces;
}

bool QuotesANotice(const std::string& quote, const std::vector<std::string>& notices) {
  const std::vector<std::string> pieces = Pieces(quote);
  return std::any_of(notices.begin(), notices.end(), [&](const std::string& notice) {
    return std::all_of(pieces.begin(), pieces.end(),
                       [&](const std::string& piece) { return notice.find(piece) != std::string::npos; });
  });
}

}  // namespace

TEST(Docs, QuoteTheNoticesAsTheProgramShowsThem) {
  const std::vector<std::string> notices = Notices();
  for (const char* document : {"README.md", "docs/READ-ME.txt"}) {
    SCOPED_TRACE(document);
    const std::vector<std::string> quotes = QuotedNotices(SourceFile(document));
    EXPECT_FALSE(quotes.empty()) << "no notice is quoted";
    for (const std::string& quote : quotes) EXPECT_TRUE(QuotesANotice(quote, notices)) << quote;
  }
}
