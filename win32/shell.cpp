#include "win32/shell.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>

#include "win32/real_names.h"
#include "win32/strconv.h"

namespace kv::win {

bool Win32Shell::Open(std::string_view target) {
  // A file whose name lost characters is opened by its real name; anything
  // else (a web address with a '?' in it) goes to the shell as written.
  std::wstring wide = Widen(target);
  if (target.find('?') != std::string_view::npos) {
    std::wstring real = RealFilePath(target);
    if (GetFileAttributesW(real.c_str()) != INVALID_FILE_ATTRIBUTES) wide = std::move(real);
  }
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Above 32 is success, by the shell's old convention.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

namespace {

// The link loaded from its file; empty when it cannot be. The caller brings the COM scope.
ComPtr<IShellLinkW> LoadLink(std::string_view linkPath) {
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
    return {};
  ComPtr<IPersistFile> file;
  if (FAILED(link.As(file))) return {};
  if (FAILED(file->Load(RealFilePath(linkPath).c_str(), STGM_READ))) return {};
  return link;
}

// The target of a loaded link; false when it has no file target.
bool LinkTarget(IShellLinkW& link, std::string& path) {
  // No owner window and no UI: a moved target must never bring up the search dialog.
  link.Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH);
  wchar_t target[MAX_PATH] = {};
  if (FAILED(link.GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY))) return false;
  target[MAX_PATH - 1] = L'\0';
  // A link may keep its path only in the ANSI code page, with look-alikes for
  // what it cannot hold ("Lukasz" for "Łukasz"; Wine and older tools write
  // them so). Its item list names the real file: take that when only it exists.
  if (target[0] != L'\0' && GetFileAttributesW(target) == INVALID_FILE_ATTRIBUTES) {
    PIDLIST_ABSOLUTE items = nullptr;
    wchar_t fromItems[MAX_PATH] = {};
    const bool listed = SUCCEEDED(link.GetIDList(&items)) && items && SHGetPathFromIDListW(items, fromItems);
    CoTaskMemFree(items);
    if (listed && GetFileAttributesW(fromItems) != INVALID_FILE_ATTRIBUTES) {
      path = Narrow(fromItems);
      return true;
    }
  }
  path = Narrow(target);
  return true;
}

}  // namespace

std::string Win32Shell::ResolveShortcut(std::string_view linkPath) {
  ComScope com;
  ComPtr<IShellLinkW> link = LoadLink(linkPath);
  std::string target;
  if (!link || !LinkTarget(*link.Get(), target)) return {};
  return target;
}

bool Win32Shell::ReadShortcut(std::string_view linkPath, std::string& target, std::string& arguments) {
  ComScope com;
  ComPtr<IShellLinkW> link = LoadLink(linkPath);
  if (!link) return false;
  std::string path;
  LinkTarget(*link.Get(), path);  // a link without a file target still has its arguments
  // Arguments may be longer than a path; the shell keeps at most 1024 characters (INFOTIPSIZE).
  std::wstring args(1025, L'\0');
  if (FAILED(link->GetArguments(args.data(), static_cast<int>(args.size())))) args.clear();
  args.resize(wcsnlen(args.c_str(), args.size()));
  target = std::move(path);
  arguments = Narrow(args);
  return true;
}

namespace {

bool IsIcon(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return false;
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return true;
}

// Icon 0 of a file, large and small; false unless both came. On failure the
// outputs may hold garbage (Wine writes them even when it finds nothing), so
// they are only trusted as far as the count says.
bool ExtractBoth(const std::wstring& file, UniqueIcon& large, UniqueIcon& small) {
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  const UINT count = ExtractIconExW(file.c_str(), 0, &bigIcon, &smallIcon, 1);
  if (count == 0 || count == UINT_MAX) return false;
  if (count == 1) {
    if (IsIcon(bigIcon)) DestroyIcon(bigIcon);
    if (IsIcon(smallIcon)) DestroyIcon(smallIcon);
    return false;
  }
  large.Reset(bigIcon);
  small.Reset(smallIcon);
  return true;
}

}  // namespace

UniqueIcon GetFileIcon(std::string_view path) {
  UniqueIcon large;
  UniqueIcon small;
  if (!ExtractBoth(RealFilePath(path), large, small)) ExtractBoth(L"default.ico", large, small);
  return small;
}

}  // namespace kv::win
