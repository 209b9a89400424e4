#include "core/ui/instance_name.h"

#include <gtest/gtest.h>

namespace kv::ui {
namespace {

TEST(MainFormInstanceName, HashesTheUtf16BytesOfThePath) {
  EXPECT_EQ(Fnv1a64Utf16(u""), 0xcbf29ce484222325ull);
  // Reference value computed over the UTF-16 LE bytes of the path.
  EXPECT_EQ(Fnv1a64Utf16(u"C:\\KV6\\KV6.EXE"), 0x2c7524fecce7cfeaull);
}

TEST(MainFormInstanceName, SameFileSameNameOtherFolderOtherName) {
  const std::u16string prefix = u"Local\\Kelvane6-";
  const auto first = InstanceObjectName(prefix, u"C:\\KV6\\KV6.EXE");
  EXPECT_EQ(first, u"Local\\Kelvane6-2c7524fecce7cfea");
  EXPECT_EQ(InstanceObjectName(prefix, u"C:\\KV6\\KV6.EXE"), first);
  EXPECT_NE(InstanceObjectName(prefix, u"C:\\KV6COPY\\KV6.EXE"), first);
  // Only the namespace prefix carries a backslash, however deep the path.
  const auto deep = InstanceObjectName(prefix, u"C:\\A\\B\\C\\D\\E\\KV6.EXE");
  EXPECT_EQ(deep.find(u'\\', prefix.size()), std::u16string::npos);
  EXPECT_EQ(deep.size(), prefix.size() + 16);
}

}  // namespace
}  // namespace kv::ui
