// What the Task Scheduler keeps beside its own listing: the Actions value of a
// task in the registry's task cache and a task's XML file under System32\Tasks.
// Both are read as found on the machine: a value cut short or a file that is
// not well-formed gives the actions that could be read before the damage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Platform;
struct TAutostartEntry;

namespace places {

// The registry's task cache below HKEY_LOCAL_MACHINE: Tree (the tasks by path,
// each with its Id and the security descriptor SD) and Tasks (by Id, each with
// its Path and Actions).
constexpr std::string_view kTaskCacheKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Schedule\\TaskCache";

// One action of a task. Texts are ANSI (Windows-1252; '?' for a character it lacks).
struct TaskAction {
  enum class Type : uint8_t { Exec, ComHandler, Email, Message };
  Type type = Type::Exec;
  std::string command;    // Exec: the program as stored; ComHandler: its class id "{...}"
  std::string arguments;  // Exec: the arguments; ComHandler: its data
  bool operator==(const TaskAction&) const = default;
};

// The actions of a TaskCache\Tasks\{id} Actions value, in order.
std::vector<TaskAction> ParseTaskActions(std::string_view blob);

// The actions of a task XML file: UTF-16 (as the scheduler writes it, with or
// without its byte order mark) or UTF-8. Exec and ComHandler actions below
// the task's Actions element; the others are left out.
std::vector<TaskAction> ParseTaskXml(std::string_view file);

// The bytes of a binary registry value from its text ("0a ff 00", as
// IRegistryKey renders it). False for any other text; bytes is then untouched.
bool BytesOfHexText(std::string_view text, std::string& bytes);

// The task file of a task path ("\\Folder\\Name") below System32\\Tasks; empty
// when a part of the path is no plain name ("..", a drive, a name ending in a
// dot or a space, which the file functions would read without it), so a path
// read from the machine never leads out of that folder or to another task's file.
std::string TaskFileOf(std::string_view systemDir, std::string_view taskPath);

// Removes a hidden task (kHiddenTask: its Tasks key, its Tree key and its task
// file; kTaskFile: its task file). A Tree key or file at that path that belongs
// to another task is left alone and the result is false, and so is a task
// whose file the file functions reach under another name (a short 8.3 name);
// a part already gone counts as removed. Stops at the first part that stays.
bool RemoveHiddenTask(const Platform& platform, const TAutostartEntry& entry);

}  // namespace places
}  // namespace kv
