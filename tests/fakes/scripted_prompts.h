// Answers a model's questions from a script and keeps every text it was shown.
// The one prompts fake of the tests.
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

  // Answers to Confirm and WarnOkCancel, in order; when they run out, answerWhenOut.
  std::deque<bool> answers;
  bool answerWhenOut = true;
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

  // Every box in order, as "confirm: text" ("warn: ", "inform: ", "error: ", "warn ok: ").
  std::vector<std::string> Log() const {
    std::vector<std::string> log;
    for (const Shown& s : shown) log.push_back(KindName(s.kind) + s.text);
    return log;
  }

 private:
  static std::string KindName(Kind kind) {
    switch (kind) {
      case Kind::Confirm:
        return "confirm: ";
      case Kind::Warn:
        return "warn: ";
      case Kind::Inform:
        return "inform: ";
      case Kind::Error:
        return "error: ";
      case Kind::WarnOk:
        return "warn ok: ";
    }
    return "";
  }

  bool Answer(Kind kind, const std::string& text) {
    shown.push_back({kind, text});
    if (answers.empty()) return answerWhenOut;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace kv::fake
