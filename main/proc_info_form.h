// TProcInfoForm: the program file and the process of one listed process, side
// by side, and below them the file's signature with its certificate chain. The
// rows come from core/ui/proc_info_model.h; this only draws them.
#pragma once

#include <windows.h>

#include "core/process_table.h"
#include "core/signature_cache.h"
#include "core/signatures.h"
#include "win32/ui/controls.h"
#include "win32/ui/window.h"

namespace kv {

class LanguageStrings;
struct Platform;

class ProcInfoForm final : public win::ui::Window {
 public:
  // row: the process as it was listed (a copy, never an index into the table).
  // The program file is verified when the dialog opens, through `signatures`.
  ProcInfoForm(const LanguageStrings& language, const Platform& platform, SignatureCache& signatures, ProcessRow row)
      : language_(language), platform_(platform), signatures_(signatures), row_(std::move(row)) {}

  // Creates the window over owner, shows it modally and returns once it is closed.
  void ShowModal(HWND owner);

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool Create(HWND owner);
  void FormCreate();
  void FormShow();
  LRESULT OnNotify(NMHDR& header);
  void CloseBtnClick() { closed_ = true; }

  const LanguageStrings& language_;
  const Platform& platform_;
  SignatureCache& signatures_;
  ProcessRow row_;
  bool signatureStandsOut_ = false;
  bool closed_ = false;
  win::ui::Dpi dpi_;
  win::ui::Hints hints_;
  win::ui::UniqueGdiObject boldFont_;
  win::ui::UniqueGdiObject listFont_;
  win::ui::UniqueGdiObject white_;
};

}  // namespace kv
