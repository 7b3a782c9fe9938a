// ShowNotice through the Unicode box, so that the Russian texts read right whatever the system's code page.
#include "app/notices.h"

#include <windows.h>

#include "app/texts.h"
#include "rtl/report_to_user.h"
#include "rtl/text_codec.h"

namespace app {

std::wstring FixedText(std::string_view text) {
  return rtl::Decode(text, texts::kNoticeCodePage);
}

std::wstring SystemText(std::string_view text) {
  return rtl::Decode(text, CP_ACP);
}

std::wstring PathInLines(std::wstring_view path) {
  std::wstring shown;
  while (path.size() > kPathLineChars) {
    std::size_t cut = path.find_last_of(L'\\', kPathLineChars - 1);
    if (cut != std::wstring_view::npos) {
      ++cut;
    } else {
      cut = kPathLineChars;
      // A character outside the BMP keeps its two halves on one line.
      if (IS_HIGH_SURROGATE(path[cut - 1])) --cut;
    }
    shown.append(path.substr(0, cut));
    shown += L'\n';
    path.remove_prefix(cut);
  }
  return shown.append(path);
}

void ShowNotice(const std::wstring& text, NoticeIcon icon, NoticeEvent event) {
  const UINT iconStyle = icon == NoticeIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION;
  rtl::ReportToUser(text, FixedText(texts::kNoticeCaption), MB_OK | iconStyle, static_cast<DWORD>(event));
}

}  // namespace app
