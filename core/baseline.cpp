/*
 * Turns a list of entries into a sealed text and back, and works out what changed between two such
 * lists. Saving goes through SerializeBaseline, and loading through ParseBaseline, which hands out
 * entries only after the header, the seal, each line and the count have passed. The comparison
 * pairs entries in two passes that share one set of marks, so no baseline entry is used twice.
 * ChangeFields then lays out one difference as named fields, in the column order of
 * ChangeFieldNames.
 */
#include "core/baseline.h"

#include <map>
#include <utility>

#include "core/crypto.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/version.h"

namespace kv {

namespace {

constexpr std::string_view kMagic = "KVSCAN-BASELINE";
constexpr std::string_view kEnd = "END";
// AppendEntry and ParseEntry agree on the fields by position alone, so a new or moved field has to
// change in both, together with the index list of the length check and the format number.
constexpr size_t kEntryFields = 16;

// No raw tab or line break is left in a field, so SplitTabs and the search for line ends can cut
// the text without knowing about escapes.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out.push_back(c);
    }
  }
}

// Undoes AppendEscaped and refuses what that never writes, an unknown escape or a lone backslash
// at the end. On failure out holds the part read so far.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out.push_back('\\'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      default: return false;
    }
  }
  return true;
}

// Empty fields are kept: n tabs give n + 1 parts, and an empty line gives one empty part. The
// parts point into the text of line and must not outlive it.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  for (size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
    parts.push_back(line.substr(0, tab));
  parts.push_back(line);
  return parts;
}

void AppendEntry(std::string& out, const ListedEntry& e) {
  const TAutostartEntry& r = e.record;
  const std::string texts[kEntryFields] = {
      e.userSid, e.userName, e.filePath, e.sha256, std::to_string(r.Kind), r.FileName.Str(),
      r.RootOrSection.Str(), r.KeyPath.Str(), r.ValueName.Str(), r.Value.Str(), std::to_string(r.WarnOnDelete),
      std::to_string(r.Active), r.Caption.Str(), r.Detail.Str(), std::to_string(r.Group), std::to_string(r.Checksum)};
  for (size_t i = 0; i < kEntryFields; ++i) {
    if (i > 0) out.push_back('\t');
    AppendEscaped(out, texts[i]);
  }
  out.push_back('\n');
}

// The limit is checked before the cast, so 256 is refused and does not wrap to 0. Callers pass 1
// for flags and at most 255 otherwise.
bool Small(std::string_view text, uint32_t limit, uint8_t& value) {
  uint32_t number = 0;
  if (!ParseDecimal32(text, number) || number > limit) return false;
  value = static_cast<uint8_t>(number);
  return true;
}

// The entry is built aside and moved into e at the very end, so a refused line leaves e as it was.
bool ParseEntry(std::string_view line, ListedEntry& e) {
  const std::vector<std::string_view> parts = SplitTabs(line);
  if (parts.size() != kEntryFields) return false;
  std::string texts[kEntryFields];
  for (size_t i = 0; i < kEntryFields; ++i) {
    if (!Unescape(parts[i], texts[i])) return false;
  }
  // Record texts hold 255 bytes; a longer one was not written by us.
  for (const size_t i : {5, 6, 7, 8, 9, 12, 13}) {
    if (texts[i].size() > 255) return false;
  }
  ListedEntry out;
  TAutostartEntry& r = out.record;
  out.userSid = texts[0];
  out.userName = texts[1];
  out.filePath = texts[2];
  out.sha256 = texts[3];
  if (!Small(texts[4], 255, r.Kind) || !Small(texts[10], 1, r.WarnOnDelete) || !Small(texts[11], 1, r.Active) ||
      !Small(texts[14], 255, r.Group) || !ParseDecimal32(texts[15], r.Checksum)) {
    return false;
  }
  r.FileName.Assign(texts[5]);
  r.RootOrSection.Assign(texts[6]);
  r.KeyPath.Assign(texts[7]);
  r.ValueName.Assign(texts[8]);
  r.Value.Assign(texts[9]);
  r.Caption.Assign(texts[12]);
  r.Detail.Assign(texts[13]);
  e = std::move(out);
  return true;
}

}  // namespace

std::string SerializeBaseline(const std::vector<ListedEntry>& entries) {
  std::string out(kMagic);
  out += "\t" + std::to_string(kBaselineFormat) + "\t" + kInstalledVersion + "\n";
  for (const ListedEntry& e : entries) AppendEntry(out, e);
  // The digest is taken before the last line is added, so it covers the header and all entries but
  // not the line that carries it.
  const std::string digest = crypto::Sha256Hex(out);
  out += std::string(kEnd) + "\t" + std::to_string(entries.size()) + "\t" + digest + "\n";
  return out;
}

// The format is checked before the seal, so a file of another format is named as such and not
// called damaged.
bool ParseBaseline(std::string_view text, std::vector<ListedEntry>& entries, std::string& reason) {
  const size_t headerEnd = text.find('\n');
  const std::vector<std::string_view> header =
      SplitTabs(text.substr(0, headerEnd == std::string_view::npos ? text.size() : headerEnd));
  if (header.size() < 2 || header[0] != kMagic) {
    reason = "not a kvscan baseline file";
    return false;
  }
  uint32_t format = 0;
  if (!ParseDecimal32(header[1], format) || format != kBaselineFormat) {
    reason = "a baseline of format " + std::string(header[1]) +
             (header.size() > 2 ? " (kvscan " + std::string(header[2]) + ")" : std::string()) +
             "; this kvscan reads format " + std::to_string(kBaselineFormat) + ": save the baseline again";
    return false;
  }
  // The last line seals every byte before it.
  if (headerEnd == std::string_view::npos || !text.ends_with('\n')) {
    reason = "the baseline file is damaged: it is cut short";
    return false;
  }
  // The search starts before the final line break, to find the one that ends the line above. If
  // there is none, npos + 1 wraps to 0, and the test against headerEnd below refuses a text that
  // is only a header.
  const size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
  const std::vector<std::string_view> end = SplitTabs(text.substr(lastStart, text.size() - 1 - lastStart));
  uint32_t count = 0;
  if (lastStart <= headerEnd || end.size() != 3 || end[0] != kEnd || !ParseDecimal32(end[1], count)) {
    reason = "the baseline file is damaged: its end is missing";
    return false;
  }
  if (crypto::Sha256Hex(text.substr(0, lastStart)) != end[2]) {
    reason = "the baseline file is damaged: its content does not match its checksum";
    return false;
  }
  std::vector<ListedEntry> read;
  // The body runs from after the header to the start of the last line, so it is empty for no
  // entries, and otherwise each line in it ends with a line break that find will meet.
  std::string_view body = text.substr(headerEnd + 1, lastStart - headerEnd - 1);
  while (!body.empty()) {
    const size_t lineEnd = body.find('\n');
    ListedEntry e;
    if (!ParseEntry(body.substr(0, lineEnd), e)) {
      reason = "the baseline file is damaged: entry " + std::to_string(read.size() + 1) + " cannot be read";
      return false;
    }
    read.push_back(std::move(e));
    body.remove_prefix(lineEnd + 1);
  }
  if (read.size() != count) {
    reason = "the baseline file is damaged: it names " + std::to_string(count) + " entries but holds " +
             std::to_string(read.size());
    return false;
  }
  entries = std::move(read);
  return true;
}

bool WriteBaseline(IFileSystem& files, std::string_view path, const std::vector<ListedEntry>& entries) {
  return files.WriteWhole(path, SerializeBaseline(entries));
}

bool ReadBaseline(IFileSystem& files, std::string_view path, std::vector<ListedEntry>& entries,
                  std::string& reason) {
  std::string text;
  if (!files.ReadWhole(path, text)) {
    reason = "cannot read the baseline file";
    return false;
  }
  return ParseBaseline(text, entries, reason);
}

std::string_view ChangeName(Change change) {
  switch (change) {
    case Change::Added: return "added";
    case Change::Removed: return "removed";
    case Change::Changed: return "changed";
  }
  return {};
}

namespace {

std::string Same(std::string_view text) { return std::string(text); }

// A digest taken on one side only (a scan without --hash) is no change.
ListedEntry WithDigestOf(ListedEntry before, const ListedEntry& now) {
  // Taking the digest of now covers both cases: a missing one is filled in, and one that now lacks
  // is cleared. The baseline's own entry is untouched, as before is a copy.
  if (before.sha256.empty() || now.sha256.empty()) before.sha256 = now.sha256;
  return before;
}

// Compares by position, which relies on ListedFields giving the same fields in the same order for
// both entries.
bool SameFields(const ListedEntry& a, const ListedEntry& b) {
  const EntryFields fa = ListedFields(WithDigestOf(a, b), Same);
  const EntryFields fb = ListedFields(b, Same);
  for (size_t i = 0; i < fa.size(); ++i) {
    if (fa[i].value != fb[i].value) return false;
  }
  return true;
}

}  // namespace

namespace {

// Every field SameFields compares but the digest, each with its length in
// front: equal texts for entries that differ at most in a digest. The id is
// one of the fields.
std::string FieldsKey(const ListedEntry& entry) {
  ListedEntry withoutDigest = entry;
  withoutDigest.sha256.clear();
  std::string key;
  for (const EntryField& field : ListedFields(withoutDigest, Same)) {
    // The length keeps neighbouring fields apart: "ab", "c" gives 2:ab1:c, while "a", "bc" gives
    // 1:a2:bc.
    key += std::to_string(field.value.size());
    key.push_back(':');
    key += field.value;
  }
  return key;
}

// Baseline entries in order, with the first one that may still be open.
struct Candidates {
  std::vector<size_t> entries;
  size_t next = 0;
};

}  // namespace

// Say A, B and C share an id in the baseline and only A and C are left now. The first pass pairs A
// and C with their equals, and B is reported as removed. Pairing in order alone would report B as
// changed into C, and C as removed.
std::vector<EntryChange> CompareWithBaseline(const std::vector<ListedEntry>& baseline,
                                             const std::vector<ListedEntry>& now) {
  std::map<std::string, Candidates> byId, byFields;
  for (size_t i = 0; i < baseline.size(); ++i) {
    byId[EntryId(baseline[i])].entries.push_back(i);
    byFields[FieldsKey(baseline[i])].entries.push_back(i);
  }
  std::vector<bool> matched(baseline.size(), false);
  // The first open candidate of `c` for which `fits` holds; baseline.size() if none.
  const auto take = [&](Candidates& c, auto fits) {
    while (c.next < c.entries.size() && matched[c.entries[c.next]]) ++c.next;
    for (size_t i = c.next; i < c.entries.size(); ++i) {
      const size_t old = c.entries[i];
      if (!matched[old] && fits(old)) {
        matched[old] = true;
        return old;
      }
    }
    return baseline.size();
  };
  // Entries that still share an id (twin names, an item listed twice): an
  // unchanged one finds its equal first, wherever it stands, so one that
  // went away is reported as gone and not as every later one changed.
  std::vector<bool> unchanged(now.size(), false);
  for (size_t n = 0; n < now.size(); ++n) {
    const auto at = byFields.find(FieldsKey(now[n]));
    if (at == byFields.end()) continue;
    // The key leaves out the digest, so two candidates under it may still differ there; SameFields
    // settles that.
    const auto equal = [&](size_t old) { return SameFields(baseline[old], now[n]); };
    unchanged[n] = take(at->second, equal) != baseline.size();
  }
  // What is left of an id pairs in order: the first changed one now with the
  // first of the baseline that found no equal.
  std::vector<EntryChange> changes;
  for (size_t n = 0; n < now.size(); ++n) {
    if (unchanged[n]) continue;
    const auto at = byId.find(EntryId(now[n]));
    const size_t old = at == byId.end() ? baseline.size() : take(at->second, [](size_t) { return true; });
    if (old == baseline.size()) {
      changes.push_back({Change::Added, {}, now[n]});
    } else {
      changes.push_back({Change::Changed, baseline[old], now[n]});
    }
  }
  // This has to follow both passes, as only then is an unmarked entry known to be gone.
  for (size_t i = 0; i < baseline.size(); ++i) {
    if (!matched[i]) changes.push_back({Change::Removed, baseline[i], {}});
  }
  return changes;
}

namespace {

const std::vector<std::string>& OldNames() {
  // Built once and kept, because ChangeFieldNames hands out views into these strings.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const std::string_view name : ListedFieldNames()) out.push_back("old." + std::string(name));
    return out;
  }();
  return names;
}

}  // namespace

EntryFields ChangeFields(const EntryChange& change, TextToUtf8 toUtf8, bool everyOldField) {
  EntryFields out;
  out.push_back({"change", std::string(ChangeName(change.change)), false});
  const EntryFields fields = ListedFields(change.change == Change::Removed ? change.before : change.now, toUtf8);
  out.insert(out.end(), fields.begin(), fields.end());
  // Empty for added and removed entries, so nothing counts as differing for them. WithDigestOf
  // keeps a digest known on one side only from showing up as an old value.
  const EntryFields before =
      change.change == Change::Changed ? ListedFields(WithDigestOf(change.before, change.now), toUtf8) : EntryFields();
  const std::vector<std::string>& oldNames = OldNames();
  for (size_t i = 0; i < fields.size(); ++i) {
    const bool differs = !before.empty() && before[i].value != fields[i].value;
    if (differs) {
      // The old name is picked by position, so ListedFieldNames has to keep the order of
      // ListedFields.
      out.push_back({oldNames[i], before[i].value, before[i].number});
    } else if (everyOldField) {
      out.push_back({oldNames[i], std::string(), false});
    }
  }
  return out;
}

std::vector<std::string_view> ChangeFieldNames() {
  std::vector<std::string_view> names = {"change"};
  for (const std::string_view name : ListedFieldNames()) names.push_back(name);
  for (const std::string& name : OldNames()) names.push_back(name);
  return names;
}

}  // namespace kv
