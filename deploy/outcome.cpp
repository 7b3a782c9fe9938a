// Report: the error output, as the console shows it or as UTF-8 for a tool's log, and the event.
#include "deploy/outcome.h"

#include "deploy/texts.h"
#include "rtl/event_log.h"
#include "rtl/text_codec.h"

namespace deploy {
namespace {

// The events' source, whatever the exe is called.
constexpr wchar_t kEventSource[] = L"engine_deploy";

// A console shows UTF-16 as it is; a file or a pipe, which is what a deployment tool reads,
// gets UTF-8, which holds every letter of a folder's name.
void WriteErrorLine(const std::wstring& line) {
  const HANDLE out = ::GetStdHandle(STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  const std::wstring text = line + L"\r\n";
  DWORD done = 0;
  DWORD mode = 0;
  if (::GetConsoleMode(out, &mode)) {
    ::WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    return;
  }
  const std::string bytes = rtl::Encode(text, CP_UTF8);
  ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}

}  // namespace

std::wstring Fill(std::wstring_view pattern, std::initializer_list<std::wstring_view> values) {
  std::wstring text;
  const std::wstring_view* value = values.begin();
  for (std::size_t at; (at = pattern.find(L"{}")) != std::wstring_view::npos && value != values.end(); ++value) {
    text.append(pattern.substr(0, at)).append(*value);
    pattern.remove_prefix(at + 2);
  }
  return text.append(pattern);
}

std::wstring SystemMessage(DWORD error) {
  wchar_t buffer[512] = L"";
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                                  512, nullptr);
  // Without its line end and full stop, since it stands inside a line of ours.
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L'.' ||
                        buffer[length - 1] == L' ')) {
    --length;
  }
  const std::wstring message = length > 0 ? std::wstring(buffer, length) : std::wstring(L"error");
  return Fill(texts::kSystemError, {message, std::to_wstring(error)});
}

void Report::Warn(const std::wstring& line) {
  WriteErrorLine(line);
  warnings_.push_back(line);
}

int Report::End(const Outcome& outcome) {
  const bool setUp = outcome.status == DeployStatus::SetUp;
  if (!setUp) WriteErrorLine(outcome.line);
  std::wstring text;
  for (const std::wstring& warning : warnings_) text += warning + L"\n";
  text += outcome.line;
  const WORD type = !setUp              ? EVENTLOG_ERROR_TYPE
                    : warnings_.empty() ? EVENTLOG_INFORMATION_TYPE
                                        : EVENTLOG_WARNING_TYPE;
  rtl::WriteApplicationEvent(kEventSource, type, EventIdOf(outcome.status), {text.c_str()});
  return static_cast<int>(outcome.status);
}

}  // namespace deploy
