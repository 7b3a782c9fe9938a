// MakeProtectedFolders and OthersWhoMayWrite, on the access list of a folder's descriptor.
#include "rtl/protected_folder.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>

#include "rtl/handles.h"

namespace rtl {
namespace {

// What lets an account change what the folder holds, or its rights.
constexpr ACCESS_MASK kWriteAccess = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The accounts that are no others: SYSTEM, Administrators, CREATOR OWNER (which stands for the
// administrator who makes a file there) and TrustedInstaller.
constexpr const wchar_t* kTrusted[] = {
    L"S-1-5-18",
    L"S-1-5-32-544",
    L"S-1-3-0",
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
};

// The first entry of a path in its \\?\ form that may be made: past the drive or the share.
std::size_t FirstMadeEntry(const std::wstring& literal) {
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  if (literal.rfind(kUnc, 0) == 0) {
    const std::size_t server = literal.find(L'\\', kUnc.size());
    const std::size_t share = server == std::wstring::npos ? server : literal.find(L'\\', server + 1);
    return share == std::wstring::npos ? literal.size() : share + 1;
  }
  return std::min(literal.size(), std::size_t{7});  // \\?\C:\ .
}

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return {};
  const LocalMemory owned(text);
  return text;
}

std::wstring AccountName(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameLength = 256;
  DWORD domainLength = 256;
  SID_NAME_USE use{};
  if (!::LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use)) return SidText(sid);
  return domainLength > 0 ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

// The SID of the account this process runs as, as text.
std::wstring OwnAccount() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const FileHandle owned(token);
  alignas(TOKEN_USER) BYTE buffer[256];
  DWORD size = 0;
  if (!::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) return {};
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

bool IsTrusted(const std::wstring& sid, const std::wstring& own) {
  if (sid.empty() || sid == own) return true;
  return std::any_of(std::begin(kTrusted), std::end(kTrusted), [&](const wchar_t* trusted) { return sid == trusted; });
}

}  // namespace

FoldersMade MakeProtectedFolders(const ExactPath& folder) noexcept {
  FoldersMade result;
  const std::wstring& literal = folder.Literal();
  const DWORD attributes = ::GetFileAttributesW(literal.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    result.ok = true;
    return result;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFolderSddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    result.error = ::GetLastError();
    return result;
  }
  const LocalMemory owned(descriptor);
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  // Each entry from the top, so that every folder made on the way gets the descriptor too.
  for (std::size_t end = FirstMadeEntry(literal); end < literal.size();) {
    std::size_t next = literal.find(L'\\', end);
    if (next == std::wstring::npos) next = literal.size();
    const std::wstring entry = literal.substr(0, next);
    end = next + 1;
    if (::CreateDirectoryW(entry.c_str(), &security)) {
      result.madeTarget = end >= literal.size();
      continue;
    }
    const DWORD error = ::GetLastError();
    // What stands there already is for the next step, or the caller, to look at. A parent that
    // refuses to be made (a share's or a drive's root) may still be there; the folder may not.
    const bool isTarget = end >= literal.size();
    if (error != ERROR_ALREADY_EXISTS && (error != ERROR_ACCESS_DENIED || isTarget)) {
      result.error = error;
      return result;
    }
  }
  result.ok = true;
  return result;
}

std::vector<std::wstring> OthersWhoMayWrite(HANDLE folder) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  const LocalMemory owned(descriptor);
  if (dacl == nullptr) return {L"Everyone"};
  const std::wstring own = OwnAccount();
  std::vector<std::wstring> others;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if (!(allowed->Mask & kWriteAccess)) continue;
    const auto sid = const_cast<DWORD*>(&allowed->SidStart);
    if (IsTrusted(SidText(sid), own)) continue;
    const std::wstring name = AccountName(sid);
    if (std::find(others.begin(), others.end(), name) == others.end()) others.push_back(name);
  }
  return others;
}

}  // namespace rtl
