/*
 * Saves a list of autostart entries as a baseline, compares a changed list with it and checks the
 * rows and error texts, all on a fake file system. Language lines that carry their own number
 * reveal which label the model chose.
 */
#include "core/ui/baseline_model.h"

#include <gtest/gtest.h>

#include <string>

#include "core/language.h"
#include "tests/fakes/fake_platform.h"

namespace kv::ui {
namespace {

LanguageStrings Numbered() {
  std::string text;
  for (int i = 0; i < 260; ++i) text += (i == 256 ? std::string("bad \"%s\"") : "L" + std::to_string(i)) + "\r\n";
  return LanguageStrings::FromText(text);
}

TAutostartEntry RunEntry(std::string_view name, std::string_view command) {
  TAutostartEntry e = ZeroEntry();
  e.RootOrSection.Assign("2147483649");
  e.KeyPath.Assign("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  e.ValueName.Assign(name);
  e.Value.Assign(command);
  e.Caption.Assign(name);
  e.Detail.Assign(command);
  e.Active = 1;
  return e;
}

TEST(BaselineModel, SavesTheListAndShowsOnlyWhatDiffers) {
  fake::FakePlatform machine;
  machine.files.AddFolder("C:\\Baselines");
  const Platform platform = machine.platform();
  const LanguageStrings language = Numbered();
  BaselineModel model(platform, language);
  EXPECT_EQ(model.Columns(), (std::vector<std::string>{"L253", "L254", "L255"}));

  std::string error;
  ASSERT_TRUE(model.Save("C:\\Baselines\\b.kvb", {RunEntry("Kept", "k.exe"), RunEntry("Gone", "g.exe"), RunEntry("Tool", "a.exe")},
                         error));
  // "Kept" is equal and gives no row. "Tool" went from a.exe to b.exe and reads new before old.
  // Rows follow the current list, and entries found only in the baseline, here "Gone", come last.
  ASSERT_TRUE(model.Compare("C:\\Baselines\\b.kvb", {RunEntry("Kept", "k.exe"), RunEntry("Tool", "b.exe"), RunEntry("New", "n.exe")},
                            error))
      << error;
  std::vector<std::string> rows;
  for (const BaselineRow& row : model.Rows()) rows.push_back(row.change + "|" + row.entry + "|" + row.content);
  EXPECT_EQ(rows, (std::vector<std::string>{"L259|Tool|b.exe <- a.exe", "L257|New|n.exe", "L258|Gone|g.exe"}));

  // A file that is no baseline, or cannot be written: the error box's text; the rows stay.
  machine.files.AddFile("C:\\Baselines\\asedb.dat", std::string(1800, '\0'));
  EXPECT_FALSE(model.Compare("C:\\Baselines\\asedb.dat", {}, error));
  EXPECT_EQ(error, "bad \"C:\\Baselines\\asedb.dat\"");
  EXPECT_EQ(model.Rows().size(), 3u);
  // This folder was not added to the fake, so the write fails.
  EXPECT_FALSE(model.Save("C:\\No folder\\b.kvb", {}, error));
  EXPECT_EQ(error, "bad \"C:\\No folder\\b.kvb\"");
}

}  // namespace
}  // namespace kv::ui
