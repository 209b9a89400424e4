/*
 * Runs the Windows file layer against real files: each test makes its own TempFolder, acts through
 * Win32FileSystem or WriteNewPrivateFile, and checks the outcome with ReadBytes, a second call of
 * the same interface or a direct Win32 call. Failures are tested as closely as successes, since a
 * call that returns false must also leave its output argument or the existing target as it was.
 * Find, ReadAllFrom and AccessList turn listings, streams and security descriptors into values
 * that can be compared. The access list test first finds out whether the file system keeps such
 * lists at all and skips its last checks where it does not.
 */
#include "win32/files.h"

#include "win32/handles.h"
#include "win32/private_file.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/crc32.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::ReadBytes;
using wintest::TempFolder;
using wintest::WriteBytes;

// The result points into items, so it holds only while that vector lives unchanged; nullptr means
// no item has exactly this name.
const FolderItem* Find(const std::vector<FolderItem>& items, std::string_view name) {
  auto it = std::find_if(items.begin(), items.end(), [&](const FolderItem& i) { return i.name == name; });
  return it == items.end() ? nullptr : &*it;
}

std::string ReadAllFrom(IReadStream& stream) {
  std::string data;
  char chunk[3];  // small on purpose: several reads, then the end
  // The end is a successful Read with got at 0. A failed Read stops the loop too, so an error
  // shows up as text shorter than expected. With full reads, the nine bytes of "read only" take
  // three rounds, and a fourth finds the end.
  size_t got = 0;
  while (stream.Read(chunk, sizeof chunk, got) && got != 0) data.append(chunk, got);
  return data;
}

// The access list of a file as text ("D:P(A;;FA;;;S-1-...)"); empty when it cannot be read.
std::wstring AccessList(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return {};
  // The system allocates the descriptor with LocalAlloc and leaves it to the caller, so the owner
  // must take it before the next return can leave the function.
  UniqueLocalMemory owner(descriptor);
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                            &text, nullptr))
    return {};
  // The text is a second LocalAlloc block. The return below copies it into the wstring before
  // textOwner frees it.
  UniqueLocalMemory textOwner(text);
  return text;
}

// kvsign's private key: a new file whose only access entry is the current
// user's, protected from inherited entries; an existing name is never written.
TEST(PrivateFile, IsNewAndOnlyItsOwnersFromItsCreation) {
  TempFolder folder;
  const std::wstring path = Widen(folder / "release.key");
  ASSERT_TRUE(WriteNewPrivateFile(path, "secret\n"));
  EXPECT_EQ(ReadBytes(folder / "release.key"), "secret\n");
  // The name now exists, so the second write must fail, and the first content must still be there
  // afterwards.
  EXPECT_FALSE(WriteNewPrivateFile(path, "other"));
  EXPECT_EQ(ReadBytes(folder / "release.key"), "secret\n");
  EXPECT_FALSE(WriteNewPrivateFile(Widen(folder / "missing") + L"\\x.key", "secret"));

  // Wine keeps a file's access list only where it can store extended attributes;
  // elsewhere it makes one up from the Unix mode.
  ASSERT_TRUE(WriteBytes(folder / "probe", "x"));
  // A trial on a separate file: set a known list, then read it back. The result of
  // SetFileSecurityW needs no check of its own, because a list that was not stored fails the
  // comparison below and leads to the skip.
  PSECURITY_DESCRIPTOR probe = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &probe,
                                                                   nullptr));
  UniqueLocalMemory probeOwner(probe);
  SetFileSecurityW(Widen(folder / "probe").c_str(), DACL_SECURITY_INFORMATION, probe);
  if (AccessList(Widen(folder / "probe")) != L"D:P(A;;FA;;;WD)")
    GTEST_SKIP() << "this file system keeps no access lists (Wine without extended attributes): "
                 << Narrow(AccessList(path));
  const std::wstring sddl = AccessList(path);
  // One entry, full access, for the user running this test.
  EXPECT_EQ(sddl.rfind(L"D:P(A;;FA;;;S-1-", 0), 0u) << Narrow(sddl);
  // In this text form each entry stands in its own parentheses, so one opening parenthesis means
  // one entry. The prefix check above would still pass with a second entry after the first.
  EXPECT_EQ(std::count(sddl.begin(), sddl.end(), L'('), 1) << Narrow(sddl);
}

TEST(Win32FileSystem, ListFolderShowsHiddenSystemFilesAndSubfoldersButNotDots) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "a.txt", "abc"));
  ASSERT_TRUE(WriteBytes(folder / "desktop.ini", "[.ShellClassInfo]\r\n"));
  ASSERT_TRUE(SetFileAttributesW(Widen(folder / "desktop.ini").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(CreateDirectoryW(Widen(folder / "sub").c_str(), nullptr));

  Win32FileSystem files;
  // The folder is named with and without a trailing backslash; both forms must give the same
  // listing.
  for (const std::string& path : {folder.Path(), folder.Path() + "\\"}) {
    SCOPED_TRACE(path);
    std::vector<FolderItem> items;
    ASSERT_TRUE(files.ListFolder(path, items));
    // Exactly three items also proves that the "." and ".." entries, which Windows reports for a
    // folder, were dropped.
    ASSERT_EQ(items.size(), 3u);
    const FolderItem* text = Find(items, "a.txt");
    const FolderItem* ini = Find(items, "desktop.ini");
    const FolderItem* sub = Find(items, "sub");
    ASSERT_TRUE(text && ini && sub);
    EXPECT_EQ(text->size, 3u);
    EXPECT_EQ(text->attributes & attr::Directory, 0u);
    EXPECT_EQ(ini->attributes & (attr::Hidden | attr::System), attr::Hidden | attr::System);
    EXPECT_NE(sub->attributes & attr::Directory, 0u);
  }

  // The old item tells two cases apart: a failed listing must leave the vector alone, while
  // listing an empty folder succeeds and must clear it.
  std::vector<FolderItem> untouched = {FolderItem{"x", 0, 0}};
  EXPECT_FALSE(files.ListFolder(folder / "missing", untouched));
  EXPECT_EQ(untouched.size(), 1u);
  ASSERT_TRUE(CreateDirectoryW(Widen(folder / "empty").c_str(), nullptr));
  EXPECT_TRUE(files.ListFolder(folder / "empty", untouched));
  EXPECT_TRUE(untouched.empty());
}

TEST(Win32FileSystem, ExistenceAndAttributes) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "f.txt", "x"));
  Win32FileSystem files;
  EXPECT_TRUE(files.FileExists(folder / "f.txt"));
  EXPECT_FALSE(files.FolderExists(folder / "f.txt"));
  EXPECT_TRUE(files.FolderExists(folder.Path()));
  EXPECT_FALSE(files.FileExists(folder.Path()));
  EXPECT_FALSE(files.FileExists(folder / "none"));
  EXPECT_FALSE(files.FolderExists(folder / "none"));

  ASSERT_TRUE(files.SetAttributes(folder / "f.txt", attr::ReadOnly | attr::Hidden));
  uint32_t attributes = 0;
  ASSERT_TRUE(files.GetAttributes(folder / "f.txt", attributes));
  // Only the two bits under test are compared, because the file system may set others, such as the
  // archive bit, by itself.
  EXPECT_EQ(attributes & (attr::ReadOnly | attr::Hidden), attr::ReadOnly | attr::Hidden);
  ASSERT_TRUE(files.SetAttributes(folder / "f.txt", 0));  // "none" clears them
  ASSERT_TRUE(files.GetAttributes(folder / "f.txt", attributes));
  EXPECT_EQ(attributes & (attr::ReadOnly | attr::Hidden), 0u);

  // A value no call here would produce, so that any write to the output during the failed call
  // shows.
  attributes = 12345;
  EXPECT_FALSE(files.GetAttributes(folder / "none", attributes));
  EXPECT_EQ(attributes, 12345u);
  EXPECT_FALSE(files.SetAttributes(folder / "none", 0));
}

TEST(Win32FileSystem, CopyNewNeverOverwritesAndDeleteRemoves) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "from", "new"));
  ASSERT_TRUE(WriteBytes(folder / "taken", "old"));
  Win32FileSystem files;
  EXPECT_TRUE(files.CopyNew(folder / "from", folder / "to"));
  EXPECT_EQ(ReadBytes(folder / "to"), "new");
  EXPECT_FALSE(files.CopyNew(folder / "from", folder / "taken"));
  EXPECT_EQ(ReadBytes(folder / "taken"), "old");
  EXPECT_FALSE(files.CopyNew(folder / "missing", folder / "to2"));

  EXPECT_TRUE(files.Delete(folder / "to"));
  EXPECT_FALSE(files.FileExists(folder / "to"));
  EXPECT_FALSE(files.Delete(folder / "to"));
}

TEST(Win32FileSystem, CreateFoldersMakesEveryMissingParent) {
  TempFolder folder;
  Win32FileSystem files;
  // Three missing levels in one call, with a trailing backslash that must not count as a fourth,
  // empty name.
  EXPECT_TRUE(files.CreateFolders(folder / "a\\b\\c\\"));
  EXPECT_TRUE(files.FolderExists(folder / "a\\b\\c"));
  EXPECT_TRUE(files.CreateFolders(folder / "a\\b"));  // already there
  ASSERT_TRUE(WriteBytes(folder / "file", "x"));
  // A file stands where a parent folder would have to be, so the call cannot succeed.
  EXPECT_FALSE(files.CreateFolders(folder / "file\\sub"));
}

TEST(Win32FileSystem, WriteWholeReplacesTheFileAndLeavesNoTempFiles) {
  TempFolder folder;
  Win32FileSystem files;
  const std::string target = folder / "data.dat";
  EXPECT_TRUE(files.WriteWhole(target, "first"));
  EXPECT_EQ(ReadBytes(target), "first");
  // 3145735 bytes: large, and seven past a whole number of mebibytes, so writing in blocks of a
  // power of two above one leaves a short last piece. The byte is outside ASCII, so any text
  // conversion on the way would change the content.
  const std::string big(3 * 1024 * 1024 + 7, '\x81');
  EXPECT_TRUE(files.WriteWhole(target, big));
  EXPECT_EQ(ReadBytes(target), big);
  // Empty content is still a write: the file must end up empty, not keep its three mebibytes.
  EXPECT_TRUE(files.WriteWhole(target, ""));
  EXPECT_EQ(ReadBytes(target), "");

  std::vector<FolderItem> items;
  ASSERT_TRUE(files.ListFolder(folder.Path(), items));
  // One item means that three successful writes left nothing beside the target.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "data.dat");
}

TEST(Win32FileSystem, FailedWriteWholeLeavesTheOldFileAndNoTempFile) {
  TempFolder folder;
  Win32FileSystem files;
  EXPECT_FALSE(files.WriteWhole(folder / "missing\\data.dat", "x"));
  // Unlike CreateFolders, WriteWhole must not make a missing parent.
  EXPECT_FALSE(files.FolderExists(folder / "missing"));

  // A target that cannot be replaced: held open by another handle that does not share deletion.
  const std::string target = folder / "held.dat";
  ASSERT_TRUE(WriteBytes(target, "old content"));
  {
    // Windows refuses to replace or delete a file while a handle without FILE_SHARE_DELETE is open
    // on it. The block closes the handle before the content is read back.
    UniqueFile holder(CreateFileW(Widen(target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(files.WriteWhole(target, "new"));
  }
  EXPECT_EQ(ReadBytes(target), "old content");
  // And a folder in the target's place.
  ASSERT_TRUE(CreateDirectoryW(Widen(folder / "adir").c_str(), nullptr));
  EXPECT_FALSE(files.WriteWhole(folder / "adir", "new"));
  EXPECT_TRUE(files.FolderExists(folder / "adir"));

  std::vector<FolderItem> items;
  ASSERT_TRUE(files.ListFolder(folder.Path(), items));
  // The two items are held.dat and adir, the only things this test itself put there.
  EXPECT_EQ(items.size(), 2u) << "a temp file was left behind";
}

TEST(Win32FileSystem, ReadsReadOnlyFilesAndFilesOthersHoldOpenForWriting) {
  TempFolder folder;
  Win32FileSystem files;
  ASSERT_TRUE(WriteBytes(folder / "ro.txt", "read only"));
  // Windows refuses to open a read-only file for writing, so OpenRead passes only if it asks for
  // no write access.
  ASSERT_TRUE(SetFileAttributesW(Widen(folder / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  auto stream = files.OpenRead(folder / "ro.txt");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAllFrom(*stream), "read only");

  // The writer lets others read but stays open itself. A reader must therefore share writing in
  // its own open, or Windows reports a sharing violation.
  UniqueFile writer(CreateFileW(Widen(folder / "busy.log").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(writer);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer.Get(), "in use", 6, &written, nullptr));
  stream = files.OpenRead(folder / "busy.log");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAllFrom(*stream), "in use");
  std::string whole;
  ASSERT_TRUE(files.ReadWhole(folder / "busy.log", whole));
  EXPECT_EQ(whole, "in use");

  whole = "kept";
  EXPECT_FALSE(files.ReadWhole(folder / "none", whole));
  EXPECT_EQ(whole, "kept");
  EXPECT_EQ(files.OpenRead(folder / "none"), nullptr);
  EXPECT_EQ(files.OpenRead(folder.Path()), nullptr);  // a folder is no file
}

// The widest checksum step this CPU has, over the real read stream: reads
// that end inside a folding block, and a last piece shorter than one.
TEST(Win32FileSystem, FileCrc32OfABigFileMatchesZlib) {
  TempFolder folder;
  std::string content(3 * 1024 * 1024 + 12345, '\0');
  // The fixed seed gives the same 3158073 bytes in every run, so a mismatch can be repeated.
  std::mt19937 random(5);
  for (char& c : content) c = static_cast<char>(random());
  ASSERT_TRUE(WriteBytes(folder / "big.bin", content));
  Win32FileSystem files;
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
  EXPECT_EQ(FileCrc32(files, folder / "big.bin"), static_cast<uint32_t>(crc32_z(0, bytes, content.size())))
      << Crc32MethodName(Crc32BestMethod());
}

TEST(Win32FileSystem, BareNamesResolveAgainstTheCurrentFolder) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "bare.txt", "here"));
  // The current folder belongs to the whole process. It is put back before the first check that
  // could leave the test, so that later tests and the removal of the temporary folder are not
  // affected.
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(Widen(folder.Path()).c_str()));
  Win32FileSystem files;
  // Only the opening depends on the current folder; the stream is read after the switch back and
  // must still work.
  auto stream = files.OpenRead("bare.txt");
  const bool exists = files.FileExists("bare.txt");
  SetCurrentDirectoryW(previous);
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAllFrom(*stream), "here");
  EXPECT_TRUE(exists);
}

}  // namespace
}  // namespace kv::win
