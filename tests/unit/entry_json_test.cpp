/*
 * Pins the JSON text made from one autostart record. JsonEscape is checked alone against a table
 * of inputs, then EntryToJson on whole records, whose texts pass through a converter given by the
 * caller. Same is the converter that changes nothing, so the first record test shows key order and
 * escaping alone.
 */
#include "core/entry_json.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

std::string Same(std::string_view text) { return std::string(text); }

TEST(JsonEscape, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The case with the NUL gives its length, 3 + 1 + 3 = 7, because a string built from the bare
  // literal would end at the NUL.
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\Windows\\x.exe", "C:\\\\Windows\\\\x.exe"},
      {"a\nb\r\tc", "a\\u000ab\\u000d\\u0009c"},
      {std::string("nul\0end", 7), "nul\\u0000end"},
      {"\x1f\x7f", "\\u001f\x7f"},                       // DEL is legal JSON
      {"\xc3\xa4\xe2\x82\xac", "\xc3\xa4\xe2\x82\xac"},  // UTF-8 passes untouched
      {"/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(JsonEscape(c.in), c.out);
  }
}

TEST(EntryToJson, KeysInRecordOrderWithNumbersAndTexts) {
  TAutostartEntry e = ZeroEntry();
  e.Kind = kIniValue;
  e.FileName.Assign("C:\\windows\\win.ini");
  e.RootOrSection.Assign("windows");
  e.ValueName.Assign("load");
  e.Value.Assign("x \"y\"");
  e.WarnOnDelete = 1;
  e.Active = 1;
  e.Caption.Assign("[WIN.INI] [WINDOWS] LOAD");
  e.Detail.Assign("tab\there");
  e.Group = 6;
  // The largest 32-bit value must come out as 4294967295; written as a signed number it would be
  // -1.
  e.Checksum = 0xFFFFFFFFu;
  EXPECT_EQ(EntryToJson(e, Same),
            "{\"Kind\":1,\"FileName\":\"C:\\\\windows\\\\win.ini\",\"RootOrSection\":\"windows\",\"KeyPath\":\"\","
            "\"ValueName\":\"load\",\"Value\":\"x \\\"y\\\"\",\"WarnOnDelete\":1,\"Active\":1,"
            "\"Caption\":\"[WIN.INI] [WINDOWS] LOAD\",\"Detail\":\"tab\\u0009here\",\"Group\":6,"
            "\"Checksum\":4294967295}");
}

TEST(EntryToJson, TextsGoThroughTheConverterAndKeepAll255Bytes) {
  TAutostartEntry e = ZeroEntry();
  const std::string longText(255, 'a');
  // 255 letters and a tail of 16 make 271 bytes, of which Assign keeps the first 255.
  e.Caption.Assign(longText + "tail that is cut");
  // Bytes behind the length are not part of the text, whatever they hold.
  e.Detail.Assign("d");
  e.Detail.chars[1] = 'X';
  const std::string json = EntryToJson(e, [](std::string_view t) {
    std::string marked = "<";
    marked.append(t);
    marked.push_back('>');
    return marked;
  });
  EXPECT_NE(json.find("\"Caption\":\"<" + longText + ">\""), std::string::npos);
  EXPECT_NE(json.find("\"Detail\":\"<d>\""), std::string::npos);
  EXPECT_NE(json.find("\"FileName\":\"<>\""), std::string::npos);
  // The brace in the pattern shows that Checksum is the last key.
  EXPECT_NE(json.find("\"Checksum\":0}"), std::string::npos);
}

}  // namespace
}  // namespace kv
