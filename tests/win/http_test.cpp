// WinHTTP downloads into files against the update test server on 127.0.0.1
// (run through tests/e2e/with-update-server): errors are errors, a failed
// request replaces nothing, and the size and time limits hold.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

#include "win32/http.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

// GetEnvironmentVariableA returns 0 for an unset variable and the needed size when the buffer is
// too small. Unset, empty and longer than 1023 characters therefore all give an empty string,
// which SetUp reports for the port.
std::string Env(const char* name) {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length && length < sizeof(value) ? std::string(value, length) : std::string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return in ? out.str() : std::string("<none>");
}

void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives every test the same start: a target holding "installed", two files for the server to send
// and no rules. Tests change the server's behaviour through Rules and judge failures with
// ExpectFailed.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string port = Env("KV_UPDATE_SERVER_PORT");
    const std::string root = Env("KV_UPDATE_SERVER_ROOT");
    ASSERT_FALSE(port.empty()) << "run through tests/e2e/with-update-server";
    base_ = "http://127.0.0.1:" + port + "/update/";
    // The server names its root by a host path, which Wine shows under Z:. For example, "/srv/www"
    // becomes "Z:\srv\www".
    root_ = "Z:" + root;
    for (char& c : root_) c = c == '/' ? '\\' : c;
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test processes running at the same time from sharing a target.
    target_ = std::string(temp) + "kv_http_test_" + std::to_string(GetCurrentProcessId()) + ".dat";
    WriteAll(target_, "installed");
    WriteAll(root_ + "\\update\\small.txt", "0123456789");
    std::string big(200000, 'x');
    WriteAll(root_ + "\\update\\big.bin", big);
    // Clears what an earlier test left in rules.txt, which outlives the fixture.
    Rules("");
  }
  void TearDown() override {
    DeleteFileA(target_.c_str());
    DeleteFileA((target_ + ".part").c_str());
  }
  // Replaces the whole rules file, so only the latest call's rules are in it.
  void Rules(const std::string& rules) { WriteAll(root_ + "\\rules.txt", rules); }

  // A failed request: an error text, the target as it was, no partial file.
  void ExpectFailed(const std::string& url, uint64_t maxBytes = 1 << 20, uint32_t timeLimitMs = 10000) {
    // The target must still hold "installed", so this cannot follow a successful download within
    // the same test.
    std::string error;
    EXPECT_FALSE(http_.Get(url, target_, maxBytes, timeLimitMs, {}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(target_), "installed");
    EXPECT_FALSE(Exists(target_ + ".part"));
  }

  WinHttpClient http_;
  std::string base_, root_, target_;
};

TEST_F(HttpTest, ABodyReplacesTheFileWithProgressOnTheWay) {
  std::string error;
  uint64_t lastReceived = 0, lastTotal = 0;
  int calls = 0;
  // The limit equals the body's 200000 bytes: a body of exactly the limit is allowed.
  ASSERT_TRUE(http_.Get(base_ + "big.bin", target_, 200000, 10000,
                        [&](uint64_t received, uint64_t total) {
                          EXPECT_GE(received, lastReceived);
                          lastReceived = received;
                          lastTotal = total;
                          ++calls;
                        },
                        error))
      << error;
  EXPECT_EQ(ReadAll(target_), std::string(200000, 'x'));
  EXPECT_EQ(lastReceived, 200000u);
  EXPECT_EQ(lastTotal, 200000u);
  EXPECT_GE(calls, 1);
  EXPECT_FALSE(Exists(target_ + ".part"));
  // A query string goes with the path.
  ASSERT_TRUE(http_.Get(base_ + "small.txt?version=6.02", target_, 10, 10000, {}, error)) << error;
  EXPECT_EQ(ReadAll(target_), "0123456789");
}

TEST_F(HttpTest, ErrorStatusesAndMissingServersAreErrors) {
  ExpectFailed(base_ + "missing.txt");
  Rules("small.txt 500\n");
  ExpectFailed(base_ + "small.txt");
  ExpectFailed("http://127.0.0.1:1/update/small.txt");  // nothing listens there
  // The .invalid domain is reserved and never resolves, so this fails at the name lookup.
  ExpectFailed("http://host.invalid/update/small.txt");
  ExpectFailed("ftp://127.0.0.1/update/small.txt");
  ExpectFailed("not an address");
}

TEST_F(HttpTest, TheSizeLimitHoldsForDeclaredAndEndlessBodies) {
  // The body has ten bytes, one more than the limit.
  ExpectFailed(base_ + "small.txt", 9);
  Rules("big.bin endless\n");
  ExpectFailed(base_ + "big.bin", 100000);
  Rules("big.bin truncate\n");
  // The default limit of 1048576 bytes is well above the file's 200000, so this failure has to
  // come from the cut body and not from the size limit.
  ExpectFailed(base_ + "big.bin");
}

TEST_F(HttpTest, TheTimeLimitEndsASlowTransfer) {
  Rules("small.txt slow\n");
  const ULONGLONG start = GetTickCount64();
  ExpectFailed(base_ + "small.txt", 1 << 20, 2000);
  // The limit is 2000 ms; the bound leaves room for a slow machine but still shows that the limit
  // ended the transfer.
  EXPECT_LT(GetTickCount64() - start, 4000u);

  Rules("small.txt stall\n");
  const ULONGLONG stalled = GetTickCount64();
  ExpectFailed(base_ + "small.txt", 1 << 20, 2000);
  // The stalled transfer has the same 2000 ms limit but a wider margin before the test fails.
  EXPECT_LT(GetTickCount64() - stalled, 6000u);
}

}  // namespace
}  // namespace kv::win
