// kvsign's private-key file on the real file system: made new with owner-only
// rights from its creation on, never over an existing file or through a link.
#include "tools/kvsign/key_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kv::kvsign {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvsign_key_XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  fs::path folder;
};

TEST_F(KeyFileTest, IsMadeForItsOwnerOnlyWhateverTheUmask) {
  const mode_t old = umask(0);  // the most open umask: the mode must not depend on it
  const bool made = WriteNewPrivateFile(folder / "release.key", "secret\n");
  umask(old);
  ASSERT_TRUE(made);
  struct stat info {};
  ASSERT_EQ(lstat((folder / "release.key").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Read(folder / "release.key"), "secret\n");
}

TEST_F(KeyFileTest, NeverReplacesAFileNorFollowsALink) {
  const fs::path existing = folder / "existing.key";
  { std::ofstream(existing) << "old"; }
  EXPECT_FALSE(WriteNewPrivateFile(existing, "new"));
  EXPECT_EQ(Read(existing), "old");

  // A link to a file elsewhere, and one to a name that does not exist yet.
  const fs::path target = folder / "elsewhere";
  { std::ofstream(target) << "theirs"; }
  fs::create_symlink(target, folder / "link.key");
  EXPECT_FALSE(WriteNewPrivateFile(folder / "link.key", "secret"));
  EXPECT_EQ(Read(target), "theirs");
  fs::create_symlink(folder / "planted", folder / "dangling.key");
  EXPECT_FALSE(WriteNewPrivateFile(folder / "dangling.key", "secret"));
  EXPECT_FALSE(fs::exists(folder / "planted"));

  fs::create_directory(folder / "dir.key");
  EXPECT_FALSE(WriteNewPrivateFile(folder / "dir.key", "secret"));
  EXPECT_FALSE(WriteNewPrivateFile(folder / "missing" / "x.key", "secret"));
}

}  // namespace
}  // namespace kv::kvsign
