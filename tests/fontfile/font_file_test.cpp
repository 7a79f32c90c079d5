#include "fontfile/font_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fontfile/font_header.h"
#include "tests/support/machine.h"
#include "tests/support/program_run.h"

namespace fontfile {
namespace {

namespace fs = std::filesystem;
using testing_support::ExitCodeOf;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The 4096 glyph bytes of a console font: a 4-byte PSF1 header, then the glyphs.
std::string PsfGlyphs(const std::string& name) {
  const std::string psf = ReadFile("/usr/share/console-cyrillic/" + name);
  EXPECT_GE(psf.size(), 4u + kDosFormBytes) << name;
  return psf.substr(4, kDosFormBytes);
}

FontImage ImageOf(const std::string& glyphs) {
  FontImage image{};
  std::memcpy(image.data(), glyphs.data(), std::min(glyphs.size(), image.size()));
  return image;
}

std::string HeaderBytes() {
  const FontFileHeader header = MakeFontFileHeader();
  return {header.begin(), header.end()};
}

std::string BytesOf(const CommentBlock& comment) {
  std::string bytes(kCommentBytes, '\0');
  std::memcpy(bytes.data(), comment.data(), bytes.size());
  return bytes;
}

// Ten lines of different lengths; line 10 is full, so its last character is
// the last byte of a full-form file.
CommentBlock SampleComment() {
  CommentBlock comment{};
  std::string text;
  for (size_t i = 0; i + 1 < kCommentLines; ++i) {
    text.assign(7 * i, static_cast<char>('a' + i));
    comment[i].Assign(text);
  }
  text.assign(69, '\xAE');
  text += 'Z';
  comment[9].Assign(text);
  return comment;
}

class FontFileTest : public ::testing::Test {
 protected:
  void SetUp() override { glyphs_ = PsfGlyphs("alt-antiq-8x16.psf"); }

  std::string At(const std::string& name) const { return box_.Path(name).string(); }

  testing_support::Sandbox box_;
  std::string glyphs_;
};

TEST_F(FontFileTest, WriteGivesTheFullFormLayout) {
  FontFile font_file;
  font_file.path = At("full.fnt");
  const CommentBlock comment = SampleComment();
  WriteFontFile(font_file, ImageOf(glyphs_), comment);
  EXPECT_TRUE(font_file.file.IsOpen());

  const std::string bytes = ReadFile(At("full.fnt"));
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kFullFormBytes));
  EXPECT_EQ(bytes.substr(0, kHeaderBytes), HeaderBytes());
  EXPECT_TRUE(bytes.substr(kHeaderBytes, kDosFormBytes) == glyphs_);
  for (size_t i = 0; i < kCommentLines; ++i) {
    const size_t at = kShortFormBytes + 71 * i;
    EXPECT_EQ(static_cast<uint8_t>(bytes[at]), comment[i].Length()) << "line " << i + 1;
    EXPECT_EQ(bytes.substr(at + 1, comment[i].View().size()), comment[i].View()) << "line " << i + 1;
  }
  EXPECT_EQ(bytes.back(), 'Z');
}

TEST_F(FontFileTest, ReadLoadsBackWhatWriteStored) {
  FontFile writer;
  writer.path = At("round.fnt");
  WriteFontFile(writer, ImageOf(glyphs_), SampleComment());
  CloseFontFile(writer);

  FontFile reader;
  reader.path = At("round.fnt");
  FontImage image{};
  CommentBlock comment{};
  ASSERT_TRUE(ReadFontFile(reader, image, comment));
  EXPECT_TRUE(reader.file.IsOpen());
  EXPECT_TRUE(image == ImageOf(glyphs_));
  EXPECT_TRUE(BytesOf(comment) == BytesOf(SampleComment()));
  EXPECT_EQ(comment[9].Length(), 70);
  EXPECT_EQ(comment[9][69], 'Z');
}

enum class Outcome { kLoaded, kNotRecognised, kShortRead };
enum class Header { kGood, kCaseChanged, kNone };

struct LengthCase {
  const char* what;
  int64_t length;
  Header header;
  Outcome outcome;
  bool comment_read;  // the last 710 bytes become the comment
};

const LengthCase kLengthCases[] = {
    {"short form", 4144, Header::kGood, Outcome::kLoaded, false},
    {"between short and full", 4500, Header::kGood, Outcome::kLoaded, false},
    {"one byte short of full", 4853, Header::kGood, Outcome::kLoaded, false},
    {"full form", 4854, Header::kGood, Outcome::kLoaded, true},
    {"longer than full", 6000, Header::kGood, Outcome::kLoaded, true},
    {"one byte short of the short form", 4143, Header::kGood, Outcome::kNotRecognised, false},
    {"one byte over the old form", 2097, Header::kGood, Outcome::kNotRecognised, false},
    {"one byte short of the old form", 2095, Header::kGood, Outcome::kNotRecognised, false},
    {"bare glyph table", 4096, Header::kNone, Outcome::kNotRecognised, false},
    {"full form with a bad header", 4854, Header::kCaseChanged, Outcome::kNotRecognised, false},
    {"old 128-glyph form", 2096, Header::kGood, Outcome::kShortRead, false},
    {"header only", 48, Header::kGood, Outcome::kNotRecognised, false},
    {"shorter than a header", 47, Header::kGood, Outcome::kShortRead, false},
    {"empty", 0, Header::kGood, Outcome::kShortRead, false},
};

// Header, glyphs, then filler bytes, and for the full lengths the comment in
// the last 710 bytes; cut to the case's length.
std::string FileOfLength(const LengthCase& c, const std::string& glyphs, const CommentBlock& comment) {
  std::string header = HeaderBytes();
  if (c.header == Header::kCaseChanged) header[5] = 'V';
  if (c.header == Header::kNone) header.clear();
  std::string bytes = header + glyphs;
  const size_t length = static_cast<size_t>(c.length);
  if (bytes.size() < length) bytes.resize(length, '\x5A');
  bytes.resize(length);
  if (c.comment_read) bytes.replace(length - kCommentBytes, kCommentBytes, BytesOf(comment));
  return bytes;
}

TEST_F(FontFileTest, LengthAndHeaderDecideWhatIsRead) {
  const CommentBlock in_file = SampleComment();
  CommentBlock before{};
  before[0].Assign("held before the read");
  for (const LengthCase& c : kLengthCases) {
    SCOPED_TRACE(c.what);
    WriteFile(At("font.fnt"), FileOfLength(c, glyphs_, in_file));
    FontFile font_file;
    font_file.path = At("font.fnt");
    FontImage image{};
    CommentBlock comment = before;
    bool loaded = false;
    const int code = ExitCodeOf([&] { loaded = ReadFontFile(font_file, image, comment); });
    switch (c.outcome) {
      case Outcome::kLoaded:
        EXPECT_EQ(code, -1);
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(image == ImageOf(glyphs_));
        EXPECT_TRUE(BytesOf(comment) == BytesOf(c.comment_read ? in_file : before));
        break;
      case Outcome::kNotRecognised:
        EXPECT_EQ(code, -1);
        EXPECT_FALSE(loaded);
        break;
      case Outcome::kShortRead: EXPECT_EQ(code, 100); break;
    }
  }
}

TEST_F(FontFileTest, CommentLineClaimingMoreThan70IsTakenAs70) {
  CommentBlock comment = SampleComment();
  std::string bytes = HeaderBytes() + glyphs_ + BytesOf(comment);
  const uint8_t claims[] = {71, 200, 255};
  for (size_t i = 0; i < 3; ++i)
    bytes[static_cast<size_t>(kShortFormBytes) + 71 * (i + 3)] = static_cast<char>(claims[i]);
  WriteFile(At("damaged.fnt"), bytes);

  FontFile font_file;
  font_file.path = At("damaged.fnt");
  FontImage image{};
  ASSERT_TRUE(ReadFontFile(font_file, image, comment));
  for (size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(comment[i].length, 70) << "line " << i + 1;
    EXPECT_EQ(comment[i].View(), std::string_view(bytes).substr(kShortFormBytes + 71 * i + 1, 70));
  }
  EXPECT_EQ(comment[6].View(), SampleComment()[6].View());
}

TEST_F(FontFileTest, ShortFormBecomesFullFormOnTheNextWrite) {
  WriteFile(At("short.fnt"), HeaderBytes() + glyphs_);
  FontFile font_file;
  font_file.path = At("short.fnt");
  FontImage image{};
  CommentBlock comment{};
  ASSERT_TRUE(ReadFontFile(font_file, image, comment));
  EXPECT_EQ(BytesOf(comment), std::string(kCommentBytes, '\0'));

  WriteFontFile(font_file, image, comment);
  CloseFontFile(font_file);
  EXPECT_TRUE(ReadFile(At("short.fnt")) == HeaderBytes() + glyphs_ + std::string(kCommentBytes, '\0'));
}

// An existing file is found whatever the case it is typed in, and written back
// under its own name; a new file gets the name as typed.
TEST_F(FontFileTest, NamesAreFoundWhateverTheirCaseAndCreatedAsTyped) {
  WriteFile(At("Mixed.Fnt"), HeaderBytes() + glyphs_);
  FontFile existing;
  existing.path = At("MIXED.FNT");
  FontImage image{};
  CommentBlock comment{};
  ASSERT_TRUE(ReadFontFile(existing, image, comment));
  WriteFontFile(existing, image, comment);
  CloseFontFile(existing);

  FontFile created;
  created.path = At("New.Fnt");
  WriteFontFile(created, image, comment);
  CloseFontFile(created);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(box_.Dir()))
    if (entry.path() != box_.StateDir()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Mixed.Fnt", "New.Fnt"}));
  EXPECT_EQ(fs::file_size(At("Mixed.Fnt")), static_cast<uintmax_t>(kFullFormBytes));
}

}  // namespace
}  // namespace fontfile
