// Answers a model's questions from a script and keeps every text it was shown.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/ui/prompts.h"

namespace kv::fake {

class ScriptedPrompts : public ui::IPrompts {
 public:
  enum class Kind { Confirm, Warn, Inform, Error, WarnOk };
  struct Shown {
    Kind kind;
    std::string text;
  };

  // Answers to Confirm and WarnOkCancel, in order; when they run out, OK.
  std::deque<bool> answers;
  std::vector<Shown> shown;

  bool Confirm(const std::string& text) override { return Answer(Kind::Confirm, text); }
  bool WarnOkCancel(const std::string& text) override { return Answer(Kind::Warn, text); }
  void Inform(const std::string& text) override { shown.push_back({Kind::Inform, text}); }
  void Error(const std::string& text) override { shown.push_back({Kind::Error, text}); }
  void Warn(const std::string& text) override { shown.push_back({Kind::WarnOk, text}); }

  // The texts shown of one kind, in order.
  std::vector<std::string> Texts(Kind kind) const {
    std::vector<std::string> texts;
    for (const Shown& s : shown) {
      if (s.kind == kind) texts.push_back(s.text);
    }
    return texts;
  }

 private:
  bool Answer(Kind kind, const std::string& text) {
    shown.push_back({kind, text});
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace kv::fake
