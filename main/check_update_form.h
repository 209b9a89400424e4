// TCheckUpdateForm: the small modal dialog of the update check, opened by the
// information page's "Update verfügbar?" button. The work is CheckUpdateModel's.
#pragma once

#include <windows.h>

namespace kv {

class PageHost;

// Shows the dialog modally over the frame; true when kv6 is to end because
// update.exe has started.
bool ShowCheckUpdateForm(PageHost& host);

}  // namespace kv
