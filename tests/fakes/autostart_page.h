// kv6's autostart page model on the fake machine, with a program folder: the
// one fixture of the tests that tick, delete and edit rows of a group. A test
// fixture derives from it, fills its places in its constructor, then calls
// Open().
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "core/entry.h"
#include "core/language.h"
#include "core/platform.h"
#include "core/ui/autostart_page_model.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"

namespace kv::fake {

// A guard that is told of database changes and does nothing with them.
struct QuietGuard : ui::IGuardNotifier {
  void NotifyGuardDatabaseChanged() override {}
};

class AutostartPageTest : public ::testing::Test {
 protected:
  static constexpr char kAppFolder[] = "C:\\Program Files\\Kelvane";
  static constexpr char kAppPath[] = "C:\\Program Files\\Kelvane\\";

  explicit AutostartPageTest(LanguageStrings lines) : language(std::move(lines)) { fp.files.AddFolder(kAppFolder); }

  // The page as at kv6's start: the program folder, the scan and both data files.
  void Open() {
    model.SetAppPath(kAppPath);
    Rescan();
  }

  void Rescan() {
    model.ScanAutostart();
    std::string error;
    EXPECT_TRUE(model.LoadDatabase(error)) << error;
    EXPECT_TRUE(model.LoadInactiveList(error)) << error;
  }

  // The row of the entry captioned `caption` (and, when given, with this
  // detail) in `group`, which the page then shows; fails the test when missing.
  size_t RowOf(int group, std::string_view caption, std::string_view detail = {}) {
    const ui::EntryListFill& fill = model.Fill(group);
    for (size_t row = 0; row < fill.rows.size(); ++row) {
      if (fill.rows[row].caption == caption && (detail.empty() || fill.rows[row].detail == detail)) return row;
    }
    ADD_FAILURE() << "no row " << caption << " in group " << group;
    return fill.rows.size();
  }

  std::string InactiveFile() {
    std::string bytes;
    fp.files.ReadWhole(std::string(kAppPath) + "aseinactive.dat", bytes);
    return bytes;
  }

  size_t InactiveRecords() { return InactiveFile().size() / kRecordSize; }

  FakePlatform fp;
  Platform platform = fp.platform();
  LanguageStrings language;
  ScriptedPrompts prompts;
  QuietGuard guard;
  ui::AutostartPageModel model{platform, language, prompts, guard};
};

}  // namespace kv::fake
