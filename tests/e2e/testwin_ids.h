// Controls of the harness's own test window, shared with its test.
#pragma once

constexpr wchar_t kTestCaption[] = L"Kelvane E2E Window";
constexpr int kTestCombo = 101;
constexpr int kTestList = 102;
constexpr int kTestButton = 103;
constexpr int kTestStatus = 104;
constexpr int kTestTab = 105;
constexpr int kTestMenuCommand = 200;
// Handled slowly (a second and a half), then reported as "slow done".
constexpr unsigned kTestSlowMessage = 0x8000 + 1;  // WM_APP + 1
