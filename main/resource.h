// Resource identifiers of kv6.exe (shared by kv6.rc and the code).
#pragma once

#define IDI_KV6 1
#define IDB_BANNER 101
#define IDB_ENTRY_UNKNOWN 102
#define IDB_ENTRY_KNOWN 103
#define IDR_SPONSOR_GIF 104
