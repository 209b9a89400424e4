// The table of kinds (core/kinds/): each kind's number finds its record, and
// what is read from the table reads as it did when it was written out by hand.
#include <gtest/gtest.h>

#include "core/kinds/kind_ops.h"
#include "core/language.h"
#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"

namespace kv {
namespace {

TEST(KindTable, KvscanListsTheKindsInItsOwnWords) {
  // kvscan's usage text, as it stood before the list came from the table.
  EXPECT_EQ(KindListText("Kind:", 72),
            "Kind: 0 registry value, 1 ini key, 2 file, 3 scheduled task, 4 service,\n"
            "5 task only the task cache knows, 6 task file only System32\\Tasks holds,\n"
            "7 WMI event binding, 8 BITS job, 9 one item of a list value, 12 browser\n"
            "extension, 13 extension of Firefox's policy file.\n");
}

TEST(KindTable, EveryKindHasItsRecordAndOtherNumbersDoNothing) {
  struct Row {
    uint8_t kind;
    bool named;
  };
  const Row rows[] = {{kRegistryValue, true}, {kIniValue, true},         {kFile, true},       {kTask, true},
                      {kService, true},       {kHiddenTask, true},       {kTaskFile, true},   {kWmiBinding, true},
                      {kBitsJob, true},       {kListItem, true},         {10, false},         {11, false},
                      {kBrowserExtension, true}, {kPolicyFileExtension, true}, {14, false}, {255, false}};
  fake::FakePlatform fp;
  const Platform platform = fp.platform();
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    const KindOps& ops = KindOpsOf(row.kind);
    EXPECT_EQ(!ops.name.empty(), row.named);
    EXPECT_EQ(ops.deleteEntry != nullptr, row.named);
    if (row.named) continue;
    // A record of a number no kind has (a damaged or later file) changes nothing.
    TAutostartEntry e = ZeroEntry();
    e.Kind = row.kind;
    const AutostartPaths paths;
    const LanguageStrings language{std::vector<std::string>(250, "x")};
    fake::ScriptedPrompts prompts;
    EXPECT_EQ(DeleteEntry(DeleteContext{platform, paths, language, prompts}, e, false), DeleteResult::Failed);
    EXPECT_FALSE(CanRestoreEntry(platform, "C:\\kv\\", e));
    EXPECT_TRUE(prompts.shown.empty());
  }
}

}  // namespace
}  // namespace kv
