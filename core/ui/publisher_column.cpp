/*
 * Pairs an autostart table's rows with the signature verdicts a worker finds for them. Reset
 * numbers a new table and gives each row a placeholder, VerifyEntries produces verdicts in the
 * same order, and Accept swaps them in if number and count still match. Text, colouring, hashing
 * and the filter of Windows' own entries then look verdicts up by table index, so table and
 * verdicts must keep one order. The filter's scope is kept in the registry.
 */
#include "core/ui/publisher_column.h"

#include "core/file_hash.h"
#include "core/ui/signature_view.h"
#include "core/update_check.h"

namespace kv::ui {

std::vector<EntryVerdict> VerifyEntries(const AutostartTable& entries, ISignatures& signatures, IFileSystem& files,
                                        ISystem& system, SignatureCache& cache, const std::atomic<bool>& stop) {
  std::vector<EntryVerdict> verdicts;
  verdicts.reserve(entries.size());
  for (const TAutostartEntry& entry : entries) {
    // Checked between entries, so a verification already begun is finished first. A list cut short
    // here fails the count check in Accept.
    if (stop.load()) break;
    EntryVerdict verdict;
    verdict.program = ProgramOfEntry(entry, files, system);
    verdict.info = cache.Check(signatures, files, verdict.program.file);
    ReadSignedNames(verdict.program, verdict.info, signatures);
    verdicts.push_back(std::move(verdict));
  }
  return verdicts;
}

uint64_t PublisherColumn::Reset(size_t entryCount) {
  verdicts_.assign(entryCount, EntryVerdict{});
  complete_ = false;
  // The first table gets number 1, so 0 never names a table that was handed out.
  return ++table_;
}

bool PublisherColumn::Accept(uint64_t table, std::vector<EntryVerdict> verdicts) {
  // If table 3 has 40 rows, 12 verdicts from a stopped run are refused, and so are 40 verdicts
  // numbered 2. The placeholders then stay.
  if (table != table_ || verdicts.size() != verdicts_.size()) return false;
  verdicts_ = std::move(verdicts);
  complete_ = true;
  return true;
}

std::string PublisherColumn::Text(const LanguageStrings& language, size_t index) const {
  if (index >= verdicts_.size()) return {};
  return PublisherText(language, verdicts_[index].info);
}

bool PublisherColumn::StandsOut(size_t index) const {
  return index < verdicts_.size() && ui::StandsOut(verdicts_[index].info);
}

bool PublisherColumn::ProgramSha256(const TAutostartEntry& entry, size_t index, IFileSystem& files, ISystem& system,
                                    std::string& hex) const {
  // Once a row is verified, the hash is taken from the same file its signature was read from, even
  // if a new search would now find another.
  const bool verified = index < verdicts_.size() && verdicts_[index].info.state != SignatureState::NotChecked;
  const std::string file = verified ? verdicts_[index].program.file : ProgramOfEntry(entry, files, system).file;
  return !file.empty() && FileSha256(files, file, hex);
}

bool PublisherColumn::Hidden(const TAutostartEntry& entry, size_t index, HideWindowsOwn scope,
                             const WindowsSigners& signers) const {
  if (index >= verdicts_.size()) return false;
  const EntryVerdict& v = verdicts_[index];
  return HiddenAsWindowsOwn(entry, v.program, v.info, scope, signers);
}

size_t PublisherColumn::HiddenCount(const AutostartTable& table, int group, HideWindowsOwn scope,
                                    const WindowsSigners& signers) const {
  size_t hidden = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    // The same i picks the entry and its verdict, so this must be the table last given to Reset,
    // unsorted since.
    if ((group < 0 || table[i].Group == group) && Hidden(table[i], i, scope, signers)) ++hidden;
  }
  return hidden;
}

HideWindowsOwn ReadHideWindowsOwn(IRegistry& registry) {
  if (auto key = registry.Open(RootKey::LocalMachine, kSettingsKey, RegAccess::ReadOnly)) {
    RegValue value;
    if (key->ReadValue(kHideWindowsOwnValue, value) && value.type == RegType::DWord) {
      // A stored "1", like any other number, falls through to the default scope.
      if (value.text == "0") return HideWindowsOwn::Off;
      if (value.text == "2") return HideWindowsOwn::AllGroups;
    }
  }
  return HideWindowsOwn::DefaultScope;
}

bool WriteHideWindowsOwn(IRegistry& registry, HideWindowsOwn scope) {
  auto key = registry.Open(RootKey::LocalMachine, kSettingsKey, RegAccess::Create);
  // Writes the enum's own number, and the reader above expects Off as 0 and AllGroups as 2;
  // renumbering the enum would change what stored settings mean.
  return key && key->WriteDword(kHideWindowsOwnValue, static_cast<uint32_t>(scope));
}

HideWindowsOwn NextHideWindowsOwn(HideWindowsOwn scope) {
  switch (scope) {
    case HideWindowsOwn::Off:
      return HideWindowsOwn::DefaultScope;
    case HideWindowsOwn::DefaultScope:
      return HideWindowsOwn::AllGroups;
    case HideWindowsOwn::AllGroups:
      break;
  }
  return HideWindowsOwn::Off;
}

}  // namespace kv::ui
