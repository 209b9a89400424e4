// The scanner's working state, shared by the place files of every group
// (core/places/*.cpp; the table of groups, core/groups.h, names them).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/platform.h"
#include "core/scanner.h"

namespace kv {

namespace places {

constexpr uint32_t kClassesRoot = static_cast<uint32_t>(RootKey::ClassesRoot);
constexpr uint32_t kCurrentUser = static_cast<uint32_t>(RootKey::CurrentUser);
constexpr uint32_t kLocalMachine = static_cast<uint32_t>(RootKey::LocalMachine);

// 32-bit programs on 64-bit Windows keep their machine-wide keys below this key.
constexpr std::string_view kWow64Node = "Software\\Wow6432Node\\";
constexpr std::string_view kSoftware = "Software\\";
constexpr std::string_view kWinlogonKey = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// The data of the first value named `wanted` (without regard to case); nullptr when there is none.
const RegValue* FindNoCase(const std::vector<NamedRegValue>& values, std::string_view wanted);

// "Software\X" as its twin of the 32-bit view, "Software\Wow6432Node\X"; a leading backslash stays.
std::string Wow64Twin(std::string_view path);

// One scan's state: where entries go and the template they are built in.
class Scan {
 public:
  Scan(const Platform& platform, const AutostartPaths& paths, AutostartTable& entries,
       IChecksumSource* checksums = nullptr, ScanPlaces places = ScanPlaces::All,
       const LanguageStrings* language = nullptr)
      : platform_(platform), paths_(paths), entries_(entries), entry_(ZeroEntry()), checksumSource_(checksums),
        places_(places), language_(language) {}

  // What the place files build their entries with.
  // The program file of a command as the system would find it, for its checksum.
  std::string ProgramFile(std::string_view command);
  uint32_t ChecksumOnce(const std::string& path);
  // A file's CRC-32 (FileCrc32), through the scan's checksum source when it has one.
  uint32_t FileChecksum(const std::string& path);
  // The service manager's and the Task Scheduler's lists, read once per scan
  // for every group that needs them; nullptr when they cannot be read.
  const std::vector<ServiceConfig>* ServiceList();
  const std::vector<ScheduledTask>* TaskList();
  // The running Windows' build number (places::WindowsBuild), read once per scan.
  uint32_t WindowsBuildOnce();
  void Add(bool active = true) { AddEntry(entries_, entry_, active); }

  const Platform& Machine() const { return platform_; }
  // False in a user's pass of an every-user scan: a place of the machine
  // (a file of the Windows or program folders) is read in the machine's pass only.
  bool MachinePlaces() const { return places_ == ScanPlaces::All; }
  const AutostartPaths& Paths() const { return paths_; }
  // The texts for captions that come from the language file; nullptr: they stay empty.
  const LanguageStrings* Language() const { return language_; }
  // The number of the group whose scan function runs (its row of core/groups.h):
  // a group's scan file need not state its number a second time.
  uint8_t Group() const { return group_; }
  void BeginGroup(uint8_t number) { group_ = number; }
  // The entry being built; Add() appends it and zeroes it for the next.
  TAutostartEntry& Entry() { return entry_; }

 private:
  const Platform& platform_;
  const AutostartPaths& paths_;
  AutostartTable& entries_;
  TAutostartEntry entry_;
  IChecksumSource* checksumSource_;
  ScanPlaces places_;
  const LanguageStrings* language_;
  uint8_t group_ = 0;
  // Tasks often share one program: each file is read once per scan.
  std::map<std::string, uint32_t> checksums_;
  // Each list once read: empty when it could not be.
  std::optional<std::optional<std::vector<ServiceConfig>>> services_;
  std::optional<std::optional<std::vector<ScheduledTask>>> tasks_;
  std::optional<uint32_t> windowsBuild_;
};

}  // namespace places
}  // namespace kv
