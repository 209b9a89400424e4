/*
 * Loads a text file for editing and writes it back only if the whole of it could be shown. Load
 * converts the line ends and sets exact_, MemoMismatch can withdraw it afterwards, and Save
 * refuses without it. Close goes through Save when the user answers Yes, so the same checks apply
 * there.
 */
#include "core/ui/textfile_edit_model.h"

#include "core/language.h"

namespace kv::ui {

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // The LF of a pair is skipped, or CR LF would become two line ends. In "a\r\r\nb" the first
      // CR counts alone and the second takes the LF, giving two line ends.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

TextfileEditModel::TextfileEditModel(IFileSystem& files, const LanguageStrings& language, std::string fileName,
                                     std::function<void()> afterSave)
    : files_(files), language_(language), fileName_(std::move(fileName)), afterSave_(std::move(afterSave)) {}

std::string TextfileEditModel::CannotShowExactlyText() const {
  return FormatTemplate(language_.At(kTextfileNotExactLine), {fileName_});
}

std::string TextfileEditModel::NotExactText(size_t reasonLine) const {
  return CannotShowExactlyText() + " " + language_.At(reasonLine);
}

bool TextfileEditModel::Load() {
  // Cleared before reading, so a failed reload cannot leave the earlier text open to saving.
  exact_ = false;
  text_.clear();
  std::string bytes;
  if (!files_.ReadWhole(fileName_, bytes)) {
    loadError_ = NotExactText(kTextfileUnreadableLine);
    return false;
  }
  const size_t nul = bytes.find('\0');
  if (nul != std::string::npos) {
    // The memo would end the text at the NUL; show what comes before it.
    text_ = ToCrLf(std::string_view(bytes).substr(0, nul));
    loadError_ = NotExactText(kTextfileHoldsNulLine);
    return false;
  }
  text_ = ToCrLf(bytes);
  loadError_.clear();
  exact_ = true;
  return true;
}

void TextfileEditModel::MemoMismatch() {
  // Call this after Load, which sets exact_ again when it succeeds.
  exact_ = false;
  loadError_ = NotExactText(kTextfileOddCharactersLine);
}

std::string TextfileEditModel::Title(const LanguageStrings& language) const {
  return FormatTemplate(language.At(kTextfileTitleLine), {fileName_});
}

bool TextfileEditModel::Save(const std::string& memoText, IPrompts& prompts) {
  if (!exact_) {
    // The error text is still empty when Load was never called, so the general message stands in.
    prompts.Error(loadError_.empty() ? CannotShowExactlyText() : loadError_);
    return false;
  }
  uint32_t attributes = 0;
  // Read before the write, since the replaced file no longer carries them. This also means a file
  // that has vanished is reported and not created anew.
  if (!files_.GetAttributes(fileName_, attributes)) {
    prompts.Error(FormatTemplate(language_.At(kTextfileNotFoundLine), {fileName_}));
    return false;
  }
  if (!files_.WriteWhole(fileName_, memoText)) {
    prompts.Error(FormatTemplate(language_.At(kTextfileNotWrittenLine), {fileName_}));
    return false;
  }
  // The replacement is a new file: it gets the old one's attributes back.
  if (!files_.SetAttributes(fileName_, attributes & ~attr::Directory)) {
    // The text is already written at this point, so the user is told but the save still counts:
    // the modified flag is cleared, afterSave_ runs and the result is true.
    prompts.Error(FormatTemplate(language_.At(kTextfileAttributesLostLine), {fileName_}));
  }
  modified_ = false;
  if (afterSave_) afterSave_();
  return true;
}

bool TextfileEditModel::Close(const std::string& memoText, IPrompts& prompts, ISaveQuestion& question,
                              const LanguageStrings& language) {
  if (!modified_) return true;
  switch (question.AskSave(language.At(kTextfileSaveQuestionLine))) {
    case SaveAnswer::Cancel:
      return false;
    case SaveAnswer::No:
      return true;
    case SaveAnswer::Yes:
      // A failed save keeps the window and the changes.
      return Save(memoText, prompts);
  }
  // Reached only by an answer outside the three; the window then stays open and the changes are
  // kept.
  return false;
}

}  // namespace kv::ui
