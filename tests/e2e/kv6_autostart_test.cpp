// The autostart page of kv6 driven from outside: the pictures of the entry
// database, "record all", and check marks that take a Run value out of the
// registry and write it back, also across a restart and for names and data
// that the ANSI code page cannot hold, or switch it on in Task Manager's keeping.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "core/groups.h"
#include "main/control_ids.h"
#include "tests/e2e/harness.h"

namespace kv::e2e {
namespace {

constexpr wchar_t kMainCaption[] = L"Kelvane 6";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr size_t kRecordSize = 1800;

// The Run value's data, or nullopt when it is not there.
std::optional<std::wstring> RunValue(const std::wstring& name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring data(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.resize(wcsnlen(data.c_str(), data.size()));
  return data;
}

size_t FileSize(const std::wstring& path) {
  const auto bytes = ReadWholeFile(path);
  return bytes ? bytes->size() : 0;
}

class Kv6AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ProgramFolder::CopyOf(WindowsPathOf(KV_DIST));
    ASSERT_TRUE(folder_) << "cannot copy the install folder";
  }

  void StartKv6() {
    kv6_ = Process::Start(folder_->File(L"kv6.exe"), L"", folder_->Path());
    ASSERT_TRUE(kv6_) << "cannot start kv6.exe";
    window_ = WaitForWindow(kMainCaption, kv6_->Id());
    ASSERT_TRUE(window_) << "no top-level window \"Kelvane 6\"";
    list_ = FindControl(window_, kIdASList);
    ASSERT_TRUE(list_) << "no ASList";
  }

  void RestartKv6() {
    ASSERT_TRUE(kv6_->Stop());
    kv6_.reset();
    ASSERT_NO_FATAL_FAILURE(StartKv6());
  }

  // The row of the list captioned `name`, waiting for it to appear.
  std::optional<std::pair<int, ListRow>> Row(const std::wstring& caption) {
    std::optional<std::pair<int, ListRow>> found;
    WaitUntil([&] {
      const auto rows = ListViewRows(list_);
      if (!rows) return false;
      for (size_t i = 0; i < rows->size(); ++i) {
        if (!(*rows)[i].columns.empty() && (*rows)[i].columns[0] == caption) {
          found = std::make_pair(static_cast<int>(i), (*rows)[i]);
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // Clears or sets a row's check mark by a click on its box and waits for the row to show it.
  void ClickCheck(const std::wstring& caption, bool expectChecked) {
    auto row = Row(caption);
    ASSERT_TRUE(row) << "row not listed";
    ASSERT_TRUE(ClickListCheckBox(list_, row->first));
    ASSERT_TRUE(WaitUntil([&] {
      const auto now = Row(caption);
      return now && now->second.checked == expectChecked;
    })) << "the check mark did not change";
  }

  // Deactivates the value through its check mark, restarts kv6 and reactivates it.
  void DeactivateRestartReactivate(const std::wstring& name, const std::wstring& caption, const std::wstring& data) {
    ASSERT_TRUE(Row(caption)) << "the Run value is not listed";
    ASSERT_NO_FATAL_FAILURE(ClickCheck(caption, false));
    EXPECT_TRUE(WaitUntil([&] { return !RunValue(name); })) << "the value is still in the registry";
    EXPECT_EQ(FileSize(folder_->File(L"aseinactive.dat")), kRecordSize);

    ASSERT_NO_FATAL_FAILURE(RestartKv6());
    const auto row = Row(caption);
    ASSERT_TRUE(row) << "the deactivated value is not listed after a restart";
    EXPECT_FALSE(row->second.checked);
    EXPECT_FALSE(RunValue(name));

    ASSERT_NO_FATAL_FAILURE(ClickCheck(caption, true));
    EXPECT_TRUE(WaitUntil([&] { return RunValue(name).has_value(); })) << "the value did not come back";
    EXPECT_EQ(RunValue(name).value_or(L"<missing>"), data);
    EXPECT_EQ(FileSize(folder_->File(L"aseinactive.dat")), 0u);
  }

  void TearDown() override {
    kv6_.reset();
    folder_.reset();
  }

  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<Process> kv6_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(Kv6AutostartTest, NewRunValueShowsTheQuestionMarkAndRecordAllTheSmilingFace) {
  const std::wstring name = L"KelvaneE2ENew";
  auto planted = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, L"C:\\e2e\\new.exe");
  ASSERT_TRUE(planted);
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  const auto row = Row(name);
  ASSERT_TRUE(row) << "the Run value is not listed";
  EXPECT_EQ(row->second.image, 0);

  ASSERT_TRUE(PostCommand(window_, kIdAddAllMenu));
  ASSERT_TRUE(WaitUntil([&] {
    const auto rows = ListViewRows(list_);
    return rows && !rows->empty() &&
           std::all_of(rows->begin(), rows->end(), [](const ListRow& r) { return r.image == 1; });
  })) << "not every row shows the smiling face";

  // One record per entry of the table, of every group.
  HWND combo = FindControl(window_, kIdSelectASGroupCombo);
  size_t entries = 0;
  for (int group = 0; group < kGroupCount; ++group) {
    ASSERT_TRUE(SelectComboItem(combo, group));
    ASSERT_TRUE(WaitForQueueHandled(window_));
    const auto rows = ListViewRows(list_);
    ASSERT_TRUE(rows);
    for (const ListRow& r : *rows) EXPECT_EQ(r.image, 1) << "group " << group;
    entries += rows->size();
  }
  EXPECT_EQ(FileSize(folder_->File(L"asedb.dat")), entries * kRecordSize);
  ASSERT_NO_FATAL_FAILURE(SaveScreenshot(window_, L"kv6_autostart_recorded.bmp"));
}

TEST_F(Kv6AutostartTest, ClearingTheCheckMarkTakesTheValueOutAndTickingItWritesItBack) {
  const std::wstring name = L"KelvaneE2EToggle";
  const std::wstring data = L"\"C:\\Program Files\\E2E\\toggle.exe\" /min";
  auto planted = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, data);
  ASSERT_TRUE(planted);
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  DeactivateRestartReactivate(name, name, data);
}

// Task Manager keeps its own switch: a first byte 03 lists the value unticked,
// and ticking it in kv6 switches it on where Task Manager reads it.
TEST_F(Kv6AutostartTest, AValueSwitchedOffInTaskManagerIsUntickedAndTickingItWrites02) {
  const std::wstring name = L"KelvaneE2ESwitched";
  const std::wstring data = L"C:\\e2e\\switched.exe";
  constexpr wchar_t kApproved[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  auto planted = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, data);
  ASSERT_TRUE(planted);
  auto off = ScopedRawValue::Binary(HKEY_CURRENT_USER, kApproved, name,
                                    {0x03, 0, 0, 0, 0x9a, 0x3c, 0x51, 0x2e, 0x4b, 0x6f, 0xdb, 0x01});
  ASSERT_TRUE(off);
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  const auto row = Row(name);
  ASSERT_TRUE(row) << "the Run value is not listed";
  EXPECT_FALSE(row->second.checked) << "Task Manager switched it off";

  ASSERT_NO_FATAL_FAILURE(ClickCheck(name, true));
  EXPECT_TRUE(WaitUntil([&] {
    const auto bytes = BinaryValue(HKEY_CURRENT_USER, kApproved, name);
    return bytes && !bytes->empty() && (*bytes)[0] == 0x02;
  })) << "the switch was not turned on";
  EXPECT_EQ(RunValue(name).value_or(L"<missing>"), data) << "the value itself stays";
  EXPECT_EQ(FileSize(folder_->File(L"aseinactive.dat")), 0u) << "nothing went into the inactive list";

  // After a restart it is listed ticked, as Task Manager shows it.
  ASSERT_NO_FATAL_FAILURE(RestartKv6());
  const auto again = Row(name);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->second.checked);
}

TEST_F(Kv6AutostartTest, TheSpaceBarActsLikeAClickOnTheCheckBox) {
  const std::wstring name = L"KelvaneE2ESpace";
  const std::wstring data = L"C:\\e2e\\space.exe";
  auto planted = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, data);
  ASSERT_TRUE(planted);
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  const auto row = Row(name);
  ASSERT_TRUE(row) << "the Run value is not listed";
  ASSERT_TRUE(ClickListRow(list_, row->first));
  ASSERT_TRUE(FocusControl(list_));
  ASSERT_TRUE(PressKey(VK_SPACE));
  EXPECT_TRUE(WaitUntil([&] { return !RunValue(name); })) << "the space bar only changed the mark";
  EXPECT_EQ(FileSize(folder_->File(L"aseinactive.dat")), kRecordSize);
  ASSERT_TRUE(PressKey(VK_SPACE));
  EXPECT_TRUE(WaitUntil([&] { return RunValue(name).has_value(); })) << "the value did not come back";
  EXPECT_EQ(RunValue(name).value_or(L"<missing>"), data);
}

TEST_F(Kv6AutostartTest, ACyrillicNameWithALongPolishPathComesBackByteExact) {
  const std::wstring name = L"\x0410\x0432\x0442\x043E\x0437\x0430\x043F\x0443\x0441\x043A";
  std::wstring data = L"C:\\Users\\\x0141ukasz\\Za\x017C\x00F3\x0142\x0107 g\x0119\x015Bl\x0105 ja\x017A\x0144\\";
  while (data.size() < 296) data += L"\x015B";
  data += L".exe";
  ASSERT_EQ(data.size(), 300u);
  auto planted = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, name, data);
  ASSERT_TRUE(planted);
  ASSERT_NO_FATAL_FAILURE(StartKv6());
  // The list shows the ANSI form of the name.
  std::wstring caption;
  for (wchar_t c : name) caption.push_back(c < 0x80 ? c : L'?');
  DeactivateRestartReactivate(name, caption, data);
}

}  // namespace
}  // namespace kv::e2e
