/*
 * Drives a text-file editing model against a fake machine. The fixture tests put a file into the
 * fake file system, build a model on it, call Load and then look at what Save or Close does. Load
 * comes first because its result decides whether the text may be edited or written at all. Errors
 * are read back from the scripted prompts, questions on closing from ScriptedQuestion, and the
 * saves counter shows how often the model reported a write.
 */
#include "core/ui/textfile_edit_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/language.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/scripted_prompts.h"
#include "tests/unit/shipped_language.h"

namespace kv::ui {
namespace {

constexpr char kFile[] = "C:\\CONFIG.SYS";

TEST(TextfileLineEnds, EveryLineEndBecomesCrLf) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // CR LF counts as one end, and a CR or LF outside such a pair is an end of its own. So
  // "a\r\r\nb" is a lone CR followed by a pair and gives two ends, and "a\n\rb" gives two because
  // LF CR is not a pair. A last line without an end gets none added.
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"crlf stays", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lf", "a\nb\n", "a\r\nb\r\n"},
      {"lone cr", "a\rb\r", "a\r\nb\r\n"},
      {"mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
      {"last line without end", "a\r\nlast", "a\r\nlast"},
      {"lf cr is two ends", "a\n\rb", "a\r\n\r\nb"},
      {"cr cr lf is two ends", "a\r\r\nb", "a\r\n\r\nb"},
      {"empty lines", "\n\n", "\r\n\r\n"},
      {"only cr lf", "\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToCrLf(c.in), c.out);
  }
}

// Gives the answer the test has set and keeps each text it was asked with, so a test can check
// both whether a question came and how it was worded. With the default Cancel an unexpected
// question keeps the editor open.
struct ScriptedQuestion : ISaveQuestion {
  SaveAnswer answer = SaveAnswer::Cancel;
  std::vector<std::string> asked;
  SaveAnswer AskSave(const std::string& text) override {
    asked.push_back(text);
    return answer;
  }
};

// The shipped English texts, the caption and the question marked.
LanguageStrings Language() {
  // Only two lines of the copy are replaced, counted from 0. The others keep the shipped wording,
  // which the tests of the error messages compare with. The list must reach index 63, as the
  // writes are not range-checked.
  std::vector<std::string> lines = test::ShippedEnglishKv6();
  lines[62] = "Save the changes?";
  lines[63] = "Edit - %s";
  return LanguageStrings(std::move(lines));
}

class TextfileEditTest : public ::testing::Test {
 protected:
  fake::FakePlatform machine;
  fake::ScriptedPrompts prompts;
  ScriptedQuestion question;
  LanguageStrings language = Language();
  // Counts the calls of the callback that Model() passes in. A refused or failed save must leave
  // it as it was.
  int saves = 0;
  // Makes a new model for the same file on each call and leaves loading to the test. The callback
  // captures the fixture, so the model must not outlive it.
  TextfileEditModel Model() {
    return TextfileEditModel(machine.files, language, kFile, [this] { ++saves; });
  }
  // The file must exist in the fake file system here, because the result of Find is used without a
  // check.
  std::string Content() { return machine.files.Find(kFile)->content; }
};

TEST_F(TextfileEditTest, OpensWriteProtectedWithTheFileNameInTheCaption) {
  machine.files.AddFile(kFile, "FILES=40\r\n");
  TextfileEditModel model = Model();
  ASSERT_TRUE(model.Load());
  EXPECT_TRUE(model.WriteProtect());
  EXPECT_FALSE(model.MemoEnabled());
  // Write protection locks the memo only; saving stays enabled after a good load.
  EXPECT_TRUE(model.SaveEnabled());
  EXPECT_EQ(model.Title(language), "Edit - C:\\CONFIG.SYS");
  model.SetWriteProtect(false);
  EXPECT_TRUE(model.MemoEnabled());
  model.SetWriteProtect(true);
  EXPECT_FALSE(model.MemoEnabled());
  EXPECT_EQ(model.Text(), "FILES=40\r\n");
}

TEST_F(TextfileEditTest, SavingIsByteExactAndKeepsTheAttributes) {
  struct Case {
    const char* name;
    std::string file;
    std::string saved;
  };
  const std::vector<Case> cases = {
      {"crlf unchanged", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lf becomes crlf", "a\nb\n", "a\r\nb\r\n"},
      {"last line stays without end", "a\nlast", "a\r\nlast"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.files.AddFile(kFile, c.file, attr::Archive | attr::Hidden);
    TextfileEditModel model = Model();
    ASSERT_TRUE(model.Load());
    // Nothing is typed in this test, so the change mark is set by hand. Otherwise the check that
    // Save clears it would prove nothing.
    model.SetModified(true);
    ASSERT_TRUE(model.Save(model.Text(), prompts));
    EXPECT_EQ(Content(), c.saved);
    EXPECT_EQ(machine.files.Find(kFile)->attributes, attr::Archive | attr::Hidden);
    EXPECT_FALSE(model.Modified());
  }
  EXPECT_TRUE(prompts.Texts(fake::ScriptedPrompts::Kind::Error).empty());
  // The counter runs on through the loop: four cases with one save each.
  EXPECT_EQ(saves, 4) << "the guard is told after each save";
}

TEST_F(TextfileEditTest, FilesThatCannotBeShownExactlyCannotBeSaved) {
  // The explicit length carries the text past its NUL. Built from the plain literal, the string
  // would end after the 15 bytes up to "X", which is just what Text() returns below.
  machine.files.AddFile(kFile, std::string("DEVICE=a.sys\r\nX\0Y\r\n", 19));
  TextfileEditModel withNul = Model();
  EXPECT_FALSE(withNul.Load());
  EXPECT_EQ(withNul.Text(), "DEVICE=a.sys\r\nX");
  EXPECT_FALSE(withNul.LoadError().empty());
  // Lifting the write protection does not unlock the memo here: the failed load outweighs it.
  withNul.SetWriteProtect(false);
  EXPECT_FALSE(withNul.MemoEnabled());
  EXPECT_FALSE(withNul.SaveEnabled());
  // The text equals what was shown, yet writing it would cut the file from 19 bytes to 15.
  EXPECT_FALSE(withNul.Save("DEVICE=a.sys\r\nX", prompts));
  EXPECT_EQ(Content().size(), 19u) << "the file was changed";

  machine.files.SetUnreadable(kFile);
  TextfileEditModel unreadable = Model();
  EXPECT_FALSE(unreadable.Load());
  EXPECT_TRUE(unreadable.Text().empty());
  EXPECT_FALSE(unreadable.SaveEnabled());
  EXPECT_FALSE(unreadable.Save("", prompts));
  EXPECT_EQ(saves, 0);

  machine.files.AddFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n");
  TextfileEditModel mismatch(machine.files, language, "C:\\AUTOEXEC.BAT");
  ASSERT_TRUE(mismatch.Load());
  // The load itself went well. The mismatch is reported afterwards, and from then on the model
  // refuses to save as it does after a failed load.
  mismatch.MemoMismatch();
  EXPECT_FALSE(mismatch.SaveEnabled());
  EXPECT_FALSE(mismatch.Save("@ECHO OFF\r\n", prompts));
  EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Error).size(), 3u);
}

// The messages are lines of the language file, in either language.
TEST_F(TextfileEditTest, TheEditorsMessagesComeFromTheLanguageFile) {
  const std::string notExact =
      "The file \"C:\\CONFIG.SYS\" cannot be shown exactly, so it cannot be edited or saved here.";
  struct Case {
    const char* name;
    std::function<void(TextfileEditModel&)> act;  // after Load
    std::string error;
  };
  // Each action runs between Load and Save, so the last two change the file behind a model that
  // has already read it. The NUL case needs no action, since its content alone blocks the save.
  const std::vector<Case> cases = {
      {"a NUL character", [](TextfileEditModel&) {}, notExact + " It holds a NUL character."},
      {"characters the memo lost", [](TextfileEditModel& m) { m.MemoMismatch(); },
       notExact + " It holds characters that the editor cannot show."},
      {"gone before the save", [this](TextfileEditModel&) { machine.files.Delete(kFile); },
       "The file \"C:\\CONFIG.SYS\" cannot be found."},
      {"read-only", [this](TextfileEditModel&) { machine.files.AddFile(kFile, "a\r\n", attr::ReadOnly); },
       "The file \"C:\\CONFIG.SYS\" cannot be written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The content follows from the expected error: the case that mentions NUL gets the three bytes
    // "a\0b", the others a plain line. Adding the file again also undoes what the case before did
    // to it.
    machine.files.AddFile(kFile, c.error.find("NUL") != std::string::npos ? std::string("a\0b", 3) : "a\r\n");
    prompts.shown.clear();
    TextfileEditModel model = Model();
    // The result is not checked, because the NUL case fails here and the others do not.
    model.Load();
    c.act(model);
    EXPECT_FALSE(model.Save("b\r\n", prompts));
    EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Error), std::vector<std::string>{c.error});
  }

  machine.files.SetUnreadable(kFile);
  TextfileEditModel unreadable = Model();
  EXPECT_FALSE(unreadable.Load());
  EXPECT_EQ(unreadable.LoadError(), notExact + " It cannot be read.");

  const LanguageStrings german(test::ShippedLanguageLines("lang/kv6.lng"));
  TextfileEditModel inGerman(machine.files, german, kFile);
  EXPECT_FALSE(inGerman.Load());
  EXPECT_EQ(inGerman.LoadError(),
            "Die Datei \"C:\\CONFIG.SYS\" kann nicht genau so angezeigt werden, wie sie ist, und deshalb hier weder "
            "bearbeitet noch gespeichert werden. Sie kann nicht gelesen werden.");
}

TEST_F(TextfileEditTest, AFailedSaveKeepsTheChangesAndAsksAgainOnClose) {
  // A read-only file can still be loaded, so the failure comes only when Save writes.
  machine.files.AddFile(kFile, "a\r\n", attr::ReadOnly);
  TextfileEditModel model = Model();
  ASSERT_TRUE(model.Load());
  model.SetModified(true);
  EXPECT_FALSE(model.Save("b\r\n", prompts));
  EXPECT_EQ(prompts.Texts(fake::ScriptedPrompts::Kind::Error).size(), 1u);
  EXPECT_TRUE(model.Modified());
  EXPECT_EQ(Content(), "a\r\n");
  // With Yes, Close tries the save again. The file is still read-only, so it must stay open or the
  // text "b" would be lost.
  question.answer = SaveAnswer::Yes;
  EXPECT_FALSE(model.Close("b\r\n", prompts, question, language)) << "closed although the save failed";
  EXPECT_EQ(question.asked.size(), 1u);
  EXPECT_EQ(saves, 0);
}

TEST_F(TextfileEditTest, CloseAsksOnlyWithUnsavedChanges) {
  machine.files.AddFile(kFile, "a\r\n");
  TextfileEditModel model = Model();
  ASSERT_TRUE(model.Load());
  EXPECT_TRUE(model.Close("a\r\n", prompts, question, language));
  EXPECT_TRUE(question.asked.empty());

  model.SetModified(true);
  question.answer = SaveAnswer::Cancel;
  EXPECT_FALSE(model.Close("changed", prompts, question, language));
  EXPECT_EQ(question.asked, std::vector<std::string>{"Save the changes?"});
  // No closes without writing. The same model is then closed once more with Yes, so the single
  // save counted at the end belongs to that last answer.
  question.answer = SaveAnswer::No;
  EXPECT_TRUE(model.Close("changed", prompts, question, language));
  EXPECT_EQ(Content(), "a\r\n");
  question.answer = SaveAnswer::Yes;
  EXPECT_TRUE(model.Close("changed", prompts, question, language));
  EXPECT_EQ(Content(), "changed");
  EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace kv::ui
