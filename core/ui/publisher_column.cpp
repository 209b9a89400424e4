#include "core/ui/publisher_column.h"

#include "core/ui/signature_view.h"

namespace kv::ui {

std::vector<EntryVerdict> VerifyEntries(const AutostartTable& entries, ISignatures& signatures, IFileSystem& files,
                                        ISystem& system, SignatureCache& cache, const std::atomic<bool>& stop) {
  std::vector<EntryVerdict> verdicts;
  verdicts.reserve(entries.size());
  for (const TAutostartEntry& entry : entries) {
    if (stop.load()) break;
    EntryVerdict verdict;
    verdict.program = ProgramOfEntry(entry, files, system);
    verdict.info = cache.Check(signatures, files, verdict.program.file);
    verdicts.push_back(std::move(verdict));
  }
  return verdicts;
}

uint64_t PublisherColumn::Reset(size_t entryCount) {
  verdicts_.assign(entryCount, EntryVerdict{});
  complete_ = false;
  return ++table_;
}

bool PublisherColumn::Accept(uint64_t table, std::vector<EntryVerdict> verdicts) {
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
    if ((group < 0 || table[i].Group == group) && Hidden(table[i], i, scope, signers)) ++hidden;
  }
  return hidden;
}

}  // namespace kv::ui
