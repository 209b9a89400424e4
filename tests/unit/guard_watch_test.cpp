// What the guard watches (learnt from the scan), its checksums across rounds,
// and when a round follows change notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/checksum_cache.h"
#include "core/crc32.h"
#include "core/scanner.h"
#include "core/text.h"
#include "core/ui/guard_signals.h"
#include "core/watch_set.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/run_key.h"

namespace kv {
namespace {

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;
constexpr char kFile[] = "C:\\Tools\\prog.exe";

bool HasKey(const WatchSet& set, RootKey root, std::string_view path, bool opened) {
  return std::any_of(set.keys.begin(), set.keys.end(), [&](const WatchedKey& k) {
    return k.root == root && AsciiLower(k.path) == AsciiLower(path) && k.opened == opened;
  });
}

bool HasFolder(const WatchSet& set, std::string_view folder, bool tree = false) {
  return std::any_of(set.folders.begin(), set.folders.end(),
                     [&](const WatchedFolder& f) { return FolderKey(f.path) == FolderKey(folder) && f.tree == tree; });
}

TEST(WatchSetTest, ScanNamesTheKeysItReadsAndTheFoldersOfTheFilesItLooksAt) {
  fake::FakePlatform pc;
  pc.registry.SetString(HKCU, fake::kRun, "Tool", "c:\\tool.exe");
  pc.registry.SetString(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Startup",
                        "C:\\Users\\me\\Startup");
  pc.files.AddFile("C:\\Users\\me\\Startup\\a.exe", "a");
  pc.files.AddFile("C:\\Tools\\job.exe", "job");
  pc.tasks.Add("\\Job", true, {{"C:\\Tools\\job.exe", ""}});
  pc.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]\r\nload=x\r\n");

  WatchRecorder recorder;
  RecordingPlatform recorded(pc.platform(), recorder);
  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(recorded.Get(), paths, table, nullptr);
  const WatchSet set = recorder.Take();

  EXPECT_TRUE(HasKey(set, HKCU, fake::kRun, true));
  EXPECT_TRUE(HasKey(set, HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", false));
  EXPECT_TRUE(HasKey(set, HKLM, kServicesKey, true));
  EXPECT_TRUE(HasFolder(set, "C:\\Users\\me\\Startup"));
  EXPECT_TRUE(HasFolder(set, "C:\\Tools\\"));
  EXPECT_TRUE(HasFolder(set, "C:\\WINDOWS\\"));
  EXPECT_TRUE(HasFolder(set, "C:\\WINDOWS\\system32\\Tasks", true));
  // Every key is watched with its subkeys: none lies below an opened one.
  for (const WatchedKey& below : set.keys) {
    for (const WatchedKey& above : set.keys) {
      if (&below == &above || !above.opened || below.root != above.root) continue;
      EXPECT_FALSE(AsciiLower(below.path).starts_with(AsciiLower(above.path) + "\\")) << below.path;
    }
  }
  // The recording changes nothing the scan sees.
  AutostartTable plain;
  ScanAutostart(pc.platform(), paths, plain, nullptr);
  EXPECT_EQ(plain.size(), table.size());
}

TEST(WatchSetTest, KeysAndFoldersAreTakenOnceAndWhatATreeHoldsIsLeftOut) {
  WatchRecorder recorder;
  recorder.Key(HKLM, "\\Software\\A", true);
  recorder.Key(HKLM, "software\\a\\B", true);      // below A
  recorder.Key(HKLM, "Software\\A\\Gone", false);  // missing, but A's watch sees it come
  recorder.Key(HKLM, "Software\\AB", false);       // a sibling, not below A
  recorder.Key(HKCU, "Software\\A\\B", true);      // another root
  recorder.Key(HKLM, "Software\\AB", true);        // opened after all
  recorder.Folder("C:\\Tasks", true);
  recorder.FileFolder("c:\\tasks\\sub\\x.exe");    // inside the tree
  recorder.FileFolder("C:\\Tools\\x.exe");
  recorder.Folder("c:\\TOOLS\\");
  const WatchSet set = recorder.Take();
  const WatchSet expected{{{HKLM, "Software\\A", true}, {HKLM, "Software\\AB", true}, {HKCU, "Software\\A\\B", true}},
                          {{"C:\\Tasks\\", true}, {"C:\\Tools\\", false}}};
  EXPECT_EQ(set.keys.size(), expected.keys.size());
  for (const WatchedKey& key : expected.keys) EXPECT_TRUE(HasKey(set, key.root, key.path, key.opened)) << key.path;
  EXPECT_EQ(set.folders, expected.folders);
  EXPECT_TRUE(recorder.Take().keys.empty());
}

// The identity rule: a file is read again only when its identity changed, a
// notification came for its folder, or its checksum is older than the limit.
TEST(ChecksumCacheTest, ReadsAFileAgainOnlyWhenItsIdentityChangedItsFolderSignalledOrItGrewOld) {
  struct Case {
    const char* name;
    void (*change)(fake::FakeFileSystem&);
    std::vector<std::string> signalled;
    uint64_t laterMs;
    bool readAgain;
    bool crcChanged;
  };
  const auto swapInPlace = [](fake::FakeFileSystem& files) {
    const uint64_t time = files.Find(kFile)->lastWrite;
    files.AddFile(kFile, "PROG");  // same size
    files.SetLastWrite(kFile, time);
  };
  const Case cases[] = {
      {"unchanged", [](fake::FakeFileSystem&) {}, {}, 5000, false, false},
      {"written (new time stamp)", [](fake::FakeFileSystem& f) { f.AddFile(kFile, "PROG"); }, {}, 5000, true, true},
      {"grown", [](fake::FakeFileSystem& f) { f.AddFile(kFile, "prog2"); }, {}, 5000, true, true},
      {"swapped in place, time set back, no signal", swapInPlace, {}, 5000, false, false},
      {"swapped in place, its folder signalled", swapInPlace, {"c:\\tools"}, 5000, true, true},
      {"another folder signalled", swapInPlace, {"C:\\Other\\"}, 5000, false, false},
      {"swapped in place, checksum too old", swapInPlace, {}, ChecksumCache::kMaxAgeMs, true, true},
      {"gone", [](fake::FakeFileSystem& f) { f.Delete(kFile); }, {}, 5000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeFileSystem files;
    files.AddFile(kFile, "prog");
    ChecksumCache cache;
    cache.BeginRound(1000, {});
    const uint32_t first = cache.FileChecksum(files, kFile);
    EXPECT_EQ(first, FileCrc32(files, kFile));
    EXPECT_EQ(cache.ReadsThisRound(), 1u);
    cache.EndRound();

    c.change(files);
    cache.BeginRound(1000 + c.laterMs, c.signalled);
    const uint32_t second = cache.FileChecksum(files, kFile);
    EXPECT_EQ(cache.ReadsThisRound(), c.readAgain ? 1u : 0u);
    EXPECT_EQ(second != first, c.crcChanged);
    // Asked twice in one round (tasks sharing a program), a file is read once;
    // one that has no identity is read each time.
    cache.FileChecksum(files, kFile);
    const bool gone = !files.Find(kFile);
    EXPECT_EQ(cache.ReadsThisRound(), c.readAgain ? (gone ? 2u : 1u) : 0u);
    cache.EndRound();
  }
}

TEST(ChecksumCacheTest, AFileTheScanNoLongerAsksForIsForgotten) {
  fake::FakeFileSystem files;
  files.AddFile("C:\\a.exe", "a");
  ChecksumCache cache;
  cache.BeginRound(0, {});
  cache.FileChecksum(files, "C:\\a.exe");
  cache.EndRound();
  cache.BeginRound(5000, {});  // a round that did not list it
  cache.EndRound();
  cache.BeginRound(10000, {});
  cache.FileChecksum(files, "c:\\A.EXE");
  EXPECT_EQ(cache.ReadsThisRound(), 1u);
}

// Burst merge: the first signal starts the settle wait; the rest of the burst
// joins it; the round takes every folder once; a signal during the round waits
// for the next one.
TEST(RoundSignalsTest, ABurstMakesOneRoundAndASignalDuringTheRoundWaitsForTheNext) {
  ui::RoundSignals signals;
  EXPECT_FALSE(signals.Waiting());
  EXPECT_TRUE(signals.Signal(""));
  EXPECT_FALSE(signals.Signal("C:\\Tools\\"));
  EXPECT_FALSE(signals.Signal("c:\\tools"));
  EXPECT_FALSE(signals.Signal("C:\\Other"));
  EXPECT_TRUE(signals.Waiting());
  EXPECT_EQ(signals.TakeForRound(), (std::vector<std::string>{"C:\\Tools\\", "C:\\Other"}));
  EXPECT_FALSE(signals.Waiting());
  // During the round.
  EXPECT_TRUE(signals.Signal(""));
  EXPECT_TRUE(signals.Waiting());
  EXPECT_TRUE(signals.TakeForRound().empty());
  EXPECT_FALSE(signals.Waiting());
}

}  // namespace
}  // namespace kv
