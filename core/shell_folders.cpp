#include "core/shell_folders.h"

namespace kv {

std::string ShellFolder(IRegistry& registry, ISystem& system, RootKey root, std::string_view name) {
  static constexpr std::string_view kExplorer = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  RegValue folder;
  auto user = registry.Open(root, std::string(kExplorer) + "User Shell Folders", RegAccess::ReadOnly);
  if (user && user->ReadValue(name, folder)) return system.ExpandEnvironment(folder.text);
  // Shell Folders is Explorer's cache of the expanded paths, read only where the first has no value.
  auto cache = registry.Open(root, std::string(kExplorer) + "Shell Folders", RegAccess::ReadOnly);
  if (cache && cache->ReadValue(name, folder)) return folder.text;
  return {};
}

std::string UserStartupFolder(IRegistry& registry, ISystem& system) {
  return ShellFolder(registry, system, RootKey::CurrentUser, "Startup");
}

std::string CommonStartupFolder(IRegistry& registry, ISystem& system) {
  return ShellFolder(registry, system, RootKey::LocalMachine, "Common Startup");
}

}  // namespace kv
