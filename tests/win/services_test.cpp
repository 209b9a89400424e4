/*
 * Checks listing and reconfiguring of services against the real service manager, using services
 * the tests register themselves under unique names. An OwnedService is created first,
 * Win32Services then lists the configuration or changes a start type, and the outcome is read back
 * through a new listing, through StoredStartType, or both. Names and paths come back as narrow
 * text, where a character the code page lacks turns into "?"; one test follows such a name back to
 * its service. Creating services needs administrator rights.
 */
#include "win32/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "win32/handles.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

using wintest::OwnedService;
using wintest::StoredStartType;

// Exact match by name, nullptr if there is none. The pointer leads into the vector and is good
// only while that vector stays unchanged.
const ServiceConfig* Find(const std::vector<ServiceConfig>& services, const std::string& name) {
  const auto it = std::find_if(services.begin(), services.end(), [&](const ServiceConfig& s) { return s.name == name; });
  return it == services.end() ? nullptr : &*it;
}

// Quotes, spaces and arguments together, so that any trimming or splitting of the stored command
// would show in the comparison.
const std::wstring kServiceImage = L"\"C:\\Program Files\\Kelvane Test\\svc.exe\" -run /x";

TEST(Win32Services, ListsServicesAndDriversWithTheirConfigurationAsStored) {
  struct Case {
    std::wstring name;
    std::wstring displayName;
    DWORD type;
    DWORD startType;
    std::wstring imagePath;
    bool driver;
  };
  // The rows differ in type, start type and path form: quoted with arguments, with an unexpanded
  // variable, and relative as drivers have it. Only the kernel driver expects the driver flag.
  const Case cases[] = {
      {Widen(wintest::UniqueName("KelvaneSvc")), L"Kelvane Test Service", SERVICE_WIN32_OWN_PROCESS,
       SERVICE_AUTO_START, kServiceImage, false},
      {Widen(wintest::UniqueName("KelvaneShared")), L"Kelvane Test Shared", SERVICE_WIN32_SHARE_PROCESS,
       SERVICE_DISABLED, L"%SystemRoot%\\system32\\svchost.exe -k kelvane", false},
      {Widen(wintest::UniqueName("KelvaneDrv")), L"Kelvane Test Driver", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
       L"system32\\drivers\\kelvanetest.sys", true},
  };
  // Keeps the services registered until the test ends, since the listing comes after this loop.
  // The pointers let the vector grow without moving an OwnedService.
  std::vector<std::unique_ptr<OwnedService>> owned;
  for (const Case& c : cases) {
    owned.push_back(std::make_unique<OwnedService>(c.name, c.displayName, c.type, c.startType, c.imagePath));
    ASSERT_TRUE(owned.back()->Made()) << Narrow(c.name) << " error " << GetLastError();
  }

  Win32Services services;
  std::vector<ServiceConfig> listed;
  ASSERT_TRUE(services.Services(listed));
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    const ServiceConfig* found = Find(listed, Narrow(c.name));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->displayName, Narrow(c.displayName));
    EXPECT_EQ(found->imagePath, Narrow(c.imagePath)) << "as configured, not expanded";
    EXPECT_EQ(found->startType, c.startType);
    EXPECT_EQ(found->driver, c.driver);
  }
  // insert reports false for a name already in the set, so a service or driver listed twice fails
  // here.
  std::set<std::string> names;
  for (const ServiceConfig& service : listed) EXPECT_TRUE(names.insert(service.name).second) << service.name;
}

TEST(Win32Services, SmallListingBuffersGiveTheSameListInBatches) {
  Win32Services whole;
  std::vector<ServiceConfig> expected;
  ASSERT_TRUE(whole.Services(expected));
  // With just a few services a small buffer might hold them all, and nothing would be split.
  ASSERT_GT(expected.size(), 3u);
  // Reduces a listing to its names in order, so a batch that is lost, repeated or out of order
  // makes the vectors differ.
  auto namesOf = [](const std::vector<ServiceConfig>& services) {
    std::vector<std::string> names;
    for (const ServiceConfig& service : services) names.push_back(service.name);
    return names;
  };
  // 1: not even one entry fits at first; 300 and 1000: a few entries per batch on Windows
  // (Wine answers with all entries or none, so there only the growing is walked).
  for (const size_t first : {size_t{1}, size_t{300}, size_t{1000}}) {
    SCOPED_TRACE(first);
    Win32Services batched(first);
    std::vector<ServiceConfig> listed;
    ASSERT_TRUE(batched.Services(listed));
    EXPECT_EQ(namesOf(listed), namesOf(expected));
  }
}

TEST(Win32Services, SetStartTypeChangesOnlyTheStartTypeAndGoesBack) {
  OwnedService owned(Widen(wintest::UniqueName("KelvaneSvc")), L"Kelvane Start Type", SERVICE_WIN32_OWN_PROCESS,
                     SERVICE_AUTO_START, kServiceImage);
  ASSERT_TRUE(owned.Made());
  Win32Services services;
  // The service begins as automatic, and the order makes every step a real change: manual,
  // disabled, then automatic again.
  for (const uint32_t startType : {service_start::Manual, service_start::Disabled, service_start::Automatic}) {
    SCOPED_TRACE(startType);
    ASSERT_TRUE(services.SetStartType(owned.Name(), startType));
    EXPECT_EQ(StoredStartType(Widen(owned.Name())), startType);
    std::vector<ServiceConfig> listed;
    ASSERT_TRUE(services.Services(listed));
    const ServiceConfig* found = Find(listed, owned.Name());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->startType, startType);
    // The remaining fields are compared in every round, since a change of start type must leave
    // name, path and type alone.
    EXPECT_EQ(found->displayName, "Kelvane Start Type");
    EXPECT_EQ(found->imagePath, Narrow(kServiceImage));
    EXPECT_FALSE(found->driver);
  }
}

TEST(Win32Services, LossyNameIsListedAndReachesTheRealService) {
  // The Cyrillic letter U+0416 is missing from Western code pages, so Narrow turns it into "?" in
  // the middle of the name.
  const std::wstring real = Widen(wintest::UniqueName("Kelvane")) + L"\u0416x";
  OwnedService owned(real, L"Kelvane \u0416 Service", SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, kServiceImage);
  ASSERT_TRUE(owned.Made());
  const std::string lossy = Narrow(real);
  // A precondition: under a code page that has the letter the name would not be lossy, and the
  // test stops here.
  ASSERT_NE(lossy.find('?'), std::string::npos);

  Win32Services services;
  std::vector<ServiceConfig> listed;
  ASSERT_TRUE(services.Services(listed));
  const ServiceConfig* found = Find(listed, lossy);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->displayName, "Kelvane ? Service");
  // No service has the lossy name itself, so the call must find the real one behind it; the next
  // line checks that under the real name.
  EXPECT_TRUE(services.SetStartType(lossy, service_start::Manual));
  EXPECT_EQ(StoredStartType(real), service_start::Manual);
}

TEST(Win32Services, SetStartTypeOfAMissingServiceFails) {
  Win32Services services;
  // A plain unknown name, one that looks lossy but stands for no service, and an empty one.
  for (const char* name : {"KelvaneNoSuchService", "KelvaneNoSuch?x", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(services.SetStartType(name, service_start::Manual));
  }
}

}  // namespace
}  // namespace kv::win
