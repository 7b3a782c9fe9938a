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

void ShowNotice(const std::wstring& text, NoticeIcon icon, NoticeEvent event) {
  const UINT iconStyle = icon == NoticeIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION;
  rtl::ReportToUser(text, FixedText(texts::kNoticeCaption), MB_OK | iconStyle, static_cast<DWORD>(event));
}

}  // namespace app
