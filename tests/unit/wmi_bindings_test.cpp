// Which filter and consumer a WMI binding's Delete leaves behind: the rule
// over every binding's references, and Delete of a group-18 entry against the
// fake (WMI's root\subscription cannot be made under Wine, so the Windows
// layer's own use of the rule runs only on Windows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_ops.h"
#include "core/language.h"
#include "core/places/wmi_bindings.h"
#include "core/scanner.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"

namespace kv {
namespace {

using places::MayNameSameWmiObject;
using places::UnusedAfterRemoving;
using places::WmiBindingReferences;

constexpr char kScmFilter[] = "__EventFilter.Name=\"SCM Event Log Filter\"";
constexpr char kScmConsumer[] = "NTEventLogEventConsumer.Name=\"SCM Event Log Consumer\"";

TEST(WmiReferences, NameTheSameObjectWhateverTheirSpelling) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {kScmFilter, kScmFilter, true},
      {kScmFilter, "\\\\.\\root\\subscription:__EventFilter.Name=\"SCM Event Log Filter\"", true},
      {kScmFilter, "\\\\HOST\\ROOT\\SUBSCRIPTION:__EVENTFILTER.NAME=\"SCM EVENT LOG FILTER\"", true},
      {kScmFilter, "root\\subscription:__EventFilter=\"SCM Event Log Filter\"", true},
      {"__EventFilter.Name=\"a \\\"quoted\\\" \\\\ name\"", "__EventFilter.Name=\"A \\\"QUOTED\\\" \\\\ NAME\"", true},
      {"__EventFilter.Name=\"a \\\"quoted\\\" name\"", "__EventFilter.Name=\"a \\\"quoted name\"", false},
      {kScmFilter, "__EventFilter.Name=\"SCM Event Log Filter2\"", false},
      {kScmFilter, "__EventFilter.Name=\"SCM Event Log\"", false},
      // Consumers of other classes are other objects; the base class stands for any.
      {"CommandLineEventConsumer.Name=\"x\"", "ActiveScriptEventConsumer.Name=\"x\"", false},
      {"CommandLineEventConsumer.Name=\"x\"", "__EventConsumer.Name=\"x\"", true},
      {"CommandLineEventConsumer.Name=\"x\"", "CommandLineEventConsumer.Name=\"y\"", false},
      // What does not read as one class and one key may name anything.
      {"", kScmFilter, true},
      {kScmFilter, "", true},
      {"__EventFilter", kScmFilter, true},
      {"__EventFilter.Name=\"open", kScmFilter, true},
      {"__EventFilter.Name=\"a\",Other=\"b\"", "__EventFilter.Name=\"a\"", true},
      {"__EventFilter.Id=\"a\"", "__EventFilter.Name=\"b\"", true},
      {"=\"a\"", "__EventFilter.Name=\"b\"", true},
      {"root\\x\\__EventFilter.Name=\"a\"", "__EventFilter.Name=\"b\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(MayNameSameWmiObject(c.a, c.b), c.same);
    EXPECT_EQ(MayNameSameWmiObject(c.b, c.a), c.same);
  }
}

TEST(WmiReferences, AFilterOrConsumerGoesOnlyWhenNoOtherBindingMayUseIt) {
  const WmiBindingReferences evil{kScmFilter, "CommandLineEventConsumer.Name=\"Evil\""};
  const WmiBindingReferences windows{kScmFilter, kScmConsumer};
  const WmiBindingReferences alone{"__EventFilter.Name=\"Mine\"", "CommandLineEventConsumer.Name=\"Mine\""};
  const WmiBindingReferences unreadable{"", ""};
  const struct {
    const char* name;
    std::vector<WmiBindingReferences> bindings;  // the first is removed
    bool filterUnused, consumerUnused;
  } cases[] = {
      {"alone", {alone}, true, true},
      {"Windows' own binding to another consumer class shares the filter", {evil, windows}, false, true},
      {"the same filter, spelt with its namespace",
       {evil, {"\\\\.\\root\\subscription:__EventFilter.Name=\"SCM Event Log Filter\"", kScmConsumer}}, false, true},
      {"a second binding of the consumer", {evil, {"__EventFilter.Name=\"Other\"", evil.consumer}}, true, false},
      {"another binding's unreadable references may name both", {alone, unreadable}, false, false},
      {"unrelated bindings", {alone, windows, evil}, true, true},
      {"the removed binding's own references unreadable", {unreadable, alone}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const places::WmiObjectsLeft left = UnusedAfterRemoving(c.bindings, 0);
    EXPECT_EQ(left.filterUnused, c.filterUnused);
    EXPECT_EQ(left.consumerUnused, c.consumerUnused);
  }
  const places::WmiObjectsLeft none = UnusedAfterRemoving({alone}, 1);
  EXPECT_FALSE(none.filterUnused || none.consumerUnused) << "no such binding: nothing goes";
}

// Delete of the group-18 entry, against the fake (no WMI under Wine): a
// binding of Windows' "SCM Event Log Filter" to a command goes with its
// consumer, and Windows' own binding, never listed, keeps its filter.
TEST(WmiDeleteAgainstTheFake, KeepsTheFilterThatWindowsOwnBindingUses) {
  fake::FakePlatform pc;
  constexpr char kCmd[] = "CommandLineEventConsumer";
  pc.wmi.unlisted.push_back({kScmFilter, kScmConsumer});
  pc.wmi.objects.insert(kScmConsumer);
  pc.wmi.Add("SCM Event Log Filter", "SELECT * FROM MSFT_SCMEventLogEvent", kCmd, "Evil", "C:\\evil\\x.exe");
  pc.wmi.Add("Own", "SELECT * FROM __TimerEvent", kCmd, "OwnConsumer", "C:\\own\\y.exe");
  ASSERT_EQ(pc.wmi.objects.count(kScmFilter), 1u);

  AutostartPaths paths;
  AutostartTable table;
  ScanAutostart(pc.platform(), paths, table, nullptr);
  std::vector<const TAutostartEntry*> bindings;
  for (const TAutostartEntry& e : table) {
    if (e.Kind == kWmiBinding) bindings.push_back(&e);
  }
  ASSERT_EQ(bindings.size(), 2u) << "Windows' binding to its event log consumer is not listed";
  const LanguageStrings language{std::vector<std::string>(230, "x")};
  fake::ScriptedPrompts prompts;
  const DeleteContext context{pc.platform(), paths, language, prompts};
  ASSERT_EQ(DeleteEntry(context, *bindings[0], true), DeleteResult::Deleted);
  EXPECT_EQ(pc.wmi.objects.count(kScmFilter), 1u) << "Windows' binding still uses it";
  EXPECT_EQ(pc.wmi.objects.count(kScmConsumer), 1u);
  EXPECT_EQ(pc.wmi.objects.count(fake::FakeWmiSubscriptions::ConsumerReference(kCmd, "Evil")), 0u);

  ASSERT_EQ(DeleteEntry(context, *bindings[1], true), DeleteResult::Deleted);
  EXPECT_EQ(pc.wmi.objects.count(fake::FakeWmiSubscriptions::FilterReference("Own")), 0u) << "used by no other";
  EXPECT_EQ(pc.wmi.objects.count(fake::FakeWmiSubscriptions::ConsumerReference(kCmd, "OwnConsumer")), 0u);
  EXPECT_EQ(pc.wmi.objects.size(), 2u) << "Windows' filter and consumer alone are left";
}

}  // namespace
}  // namespace kv
