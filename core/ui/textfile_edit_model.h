// TTextfileEditForm without the window: loading a start-up text file for the
// memo, the write protection, saving and the question on closing.
//
// The memo shows CR LF line ends. A file whose text the memo cannot show
// exactly (a read error, a NUL byte, characters lost on the way into the memo)
// is shown as far as it goes but cannot be edited or saved, so a save never
// writes an empty or altered win.ini or config.sys.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/language_lines.h"
#include "core/platform.h"
#include "core/ui/prompts.h"

namespace kv {
class LanguageStrings;
}

namespace kv::ui {

// Every line end (CR LF, a lone LF, a lone CR) as CR LF.
std::string ToCrLf(std::string_view text);

enum class SaveAnswer { Yes, No, Cancel };

// The question on closing with unsaved changes (Yes, No, Cancel).
class ISaveQuestion {
 public:
  virtual ~ISaveQuestion() = default;
  virtual SaveAnswer AskSave(const std::string& text) = 0;
};

class TextfileEditModel {
 public:
  // afterSave runs after every successful save (the form tells the guard).
  // The messages come from `language`, which outlives the model.
  TextfileEditModel(IFileSystem& files, const LanguageStrings& language, std::string fileName,
                    std::function<void()> afterSave = {});

  // FormShow: reads the file. False with the reason in LoadError() when it
  // cannot be shown exactly; Text() then holds what can be shown, if anything.
  bool Load();
  const std::string& Text() const { return text_; }
  const std::string& LoadError() const { return loadError_; }
  // The form's caption: line 63 with the file name.
  std::string Title(const LanguageStrings& language) const;

  // The memo did not take the text exactly (characters the code page or the
  // control cannot hold). Editing and saving stay off.
  void MemoMismatch();
  // The standard message for that case (also the load failures' prefix).
  std::string CannotShowExactlyText() const;

  // The box starts ticked; the memo can be typed in only when it is clear.
  void SetWriteProtect(bool on) { writeProtect_ = on; }
  bool WriteProtect() const { return writeProtect_; }
  bool MemoEnabled() const { return exact_ && !writeProtect_; }
  bool SaveEnabled() const { return exact_; }

  void SetModified(bool modified) { modified_ = modified; }
  bool Modified() const { return modified_; }

  // SaveBtnClick: writes the memo's text as it is (CR LF between lines, none
  // added at the end) through the atomic replace, then restores the file's
  // attributes. A read-only file refuses the write. Errors go to prompts.
  bool Save(const std::string& memoText, IPrompts& prompts);

  // CloseBtnClick and the title bar's close box: true when the window closes.
  bool Close(const std::string& memoText, IPrompts& prompts, ISaveQuestion& question,
             const LanguageStrings& language);

 private:
  // "The file ... cannot be shown exactly" with the reason's line after it.
  std::string NotExactText(size_t reasonLine) const;

  IFileSystem& files_;
  const LanguageStrings& language_;
  std::string fileName_;
  std::function<void()> afterSave_;
  std::string text_;
  std::string loadError_;
  bool exact_ = false;
  bool writeProtect_ = true;
  bool modified_ = false;
};

}  // namespace kv::ui
