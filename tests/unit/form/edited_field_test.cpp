// The field being edited, as the form routines tell the console and the console its device: once
// per visit, before the update that waits for the visit's first key, with the field's row, its
// prompt's columns and its value's, its picture and whether Enter ends the read there; and that
// no field is, once the visit ends, and once an error is reported.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/device.hpp"
#include "support/fake_device.hpp"
#include "support/key_names.hpp"
#include "vellumix/console.hpp"
#include "vellumix/form.hpp"
#include "vellumix/virtual_console.hpp"

namespace vellumix {
namespace {

using key_names::Script;

// A console over a fake device that hands out a script one key per wait and logs what it is
// told, in order: "field ROW PROMPT_FIRST-PROMPT_LAST FIRST-LAST 'PICTURE' ENDS" (ENDS "done" when
// Enter ends the read there, else "next"), "none", and "present" for each update that waits for a
// key. A wait with the script run out throws. The script and the log outlive the console, which
// presents once more as it goes.
struct Logged {
  std::deque<std::string> script;
  std::vector<std::string> log;
};
struct LoggingConsole : Logged, FakeConsole {
  explicit LoggingConsole(const std::string& typed) {
    for (std::string& k : Script(typed)) script.push_back(std::move(k));
    device.wait = [this](int) {
      if (script.empty()) throw KeysExhausted();
      return Woke::kInput;
    };
    device.read = [this](std::deque<std::string>& keys) {
      keys.push_back(std::move(script.front()));
      script.pop_front();
    };
    device.on_present = [this](const Update& u) {
      if (!u.Empty()) log.push_back("present");
    };
    device.on_editing = [this](const EditedField* f) {
      if (!f) {
        log.push_back("none");
        return;
      }
      log.push_back("field " + std::to_string(f->row) + " " + std::to_string(f->prompt_first) +
                    "-" + std::to_string(f->prompt_last) + " " + std::to_string(f->first) + "-" +
                    std::to_string(f->last) + " '" + std::string(f->picture) + "' " +
                    (f->enter_ends ? "done" : "next"));
    };
  }
};

// Two fields with delimiters: "Name" and a number, the second cut at column 80.
void DeclareTwo(FormState& fs) {
  OpenScreenChannel();
  DeclareField(fs, 3, 5, "Name ", std::string(4, ' '), "!");
  DeclareField(fs, 7, 70, "No. ", std::string(12, ' '), "9");
}

TEST(EditedField, ReadFormTellsEachVisitOnceBeforeItsFirstKeyAndNoneWhenItEnds) {
  LoggingConsole c("ab<Enter><Up><Enter>4<Enter>");
  FormState fs;
  DeclareTwo(fs);
  std::int16_t current = 1;
  ReadForm(fs, current);
  EXPECT_EQ(fs.Readkey, 272);
  // "Name " in columns 5 to 9, ":" in 10, the value in 11 to 14; "No. " in 70 to 73, ":" in 74,
  // the value from 75 to column 80. Declaring tells nothing; typed keys tell nothing.
  // clang-format off
  const std::vector<std::string> want = {
      "field 3 5-9 11-14 '!' next",   "present", "present", "present", "none",
      "field 7 70-73 75-80 '9' done", "present", "none",
      "field 3 5-9 11-14 '!' next",   "present", "none",
      "field 7 70-73 75-80 '9' done", "present", "present", "none",
  };
  // clang-format on
  EXPECT_EQ(c.log, want);
}

TEST(EditedField, AFieldEditedAloneIsOneWhereEnterEndsTheRead) {
  struct Case {
    const char* name;
    std::int16_t delimiters;
    const char* prompt;
    int width;
    const char* picture;
    const char* field;  // what the device is told
  };
  const Case cases[] = {
      {"delimiters", 1, "Code: ", 3, "A", "field 2 1-6 8-10 'A' done"},
      {"no delimiters", 0, "Code: ", 3, "#", "field 2 1-6 7-9 '#' done"},
      {"no prompt, no value", 0, "", 0, "", "field 2 1-0 1-0 '' done"},
  };
  for (const Case& k : cases) {
    LoggingConsole c("<Esc>");
    FormState fs;
    fs.Delimiters = k.delimiters;
    OpenScreenChannel();
    std::string value(static_cast<std::size_t>(k.width), ' ');
    EditField(fs, 2, 1, k.prompt, value, k.picture);
    const std::vector<std::string> want = {k.field, "present", "none"};
    EXPECT_EQ(c.log, want) << k.name;
  }
}

TEST(EditedField, AnErrorsReportIsWrittenOutsideTheField) {
  // An error thrown while the field waits for a key: the host reports it, and the report, which
  // the device shows as the program's own text, says that no field is being edited.
  LoggingConsole c("");
  c.device.wait = [](int) -> Woke { throw ConsoleError(kIllegalFunctionCall, "Locate(26, 1)"); };
  FormState fs;
  OpenScreenChannel();
  std::string value = "ab";
  try {
    EditField(fs, 4, 1, "P ", value, " ");
    ADD_FAILURE() << "no error";
  } catch (const ConsoleError& e) {
    ReportError(e);
  }
  const std::vector<std::string> want = {"field 4 1-2 4-5 ' ' done", "present", "none", "present"};
  EXPECT_EQ(c.log, want);
}

TEST(EditedField, AFieldOffTheScreenOrWithColumnsOutOfOrderIsTakenAsNone) {
  struct Case {
    const char* name;
    EditedField field;
    const char* told;
  };
  const Case cases[] = {
      {"a field", {5, 1, 6, 8, 10, "9", false}, "field 5 1-6 8-10 '9' next"},
      {"no prompt, no value, at column 80",
       {25, 80, 79, 80, 79, "", true},
       "field 25 80-79 80-79 '' done"},
      {"row 0", {0, 1, 6, 8, 10, "9", false}, "none"},
      {"row 26", {26, 1, 6, 8, 10, "9", false}, "none"},
      {"prompt from column 0", {5, 0, 6, 8, 10, "9", false}, "none"},
      {"prompt ending before it starts", {5, 4, 2, 8, 10, "9", false}, "none"},
      {"value inside the prompt", {5, 1, 6, 6, 10, "9", false}, "none"},
      {"value ending before it starts", {5, 1, 6, 8, 6, "9", false}, "none"},
      {"value past column 80", {5, 1, 6, 8, 81, "9", false}, "none"},
  };
  for (const Case& k : cases) {
    LoggingConsole c("");
    EditingField(k.field);
    const std::vector<std::string> want = {k.told};
    EXPECT_EQ(c.log, want) << k.name;
  }
}

}  // namespace
}  // namespace vellumix
