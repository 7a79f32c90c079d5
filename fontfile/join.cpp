#include "fontfile/join.h"

#include "adapter/text_console.h"
#include "fontfile/font_file.h"
#include "fontfile/font_header.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/program.h"

namespace fontfile {
namespace {

constexpr int kJoinRefused = 2;

FontImage joined{};

bool JoinAcceptsLength(int64_t length) { return length == kOldFormBytes || length == kShortFormBytes; }

bool JoinAccepts(platform::DosFile& file) {
  return ReadFontFileHeader(file) && JoinAcceptsLength(file.Length());
}

[[noreturn]] void Refuse() {
  adapter::WriteLine("Cannot recognize file !");
  platform::Halt(kJoinRefused);
}

}  // namespace

void JoinFontFiles(const std::string& half_font_path, const std::string& full_font_path) {
  platform::DosFile half_font;
  platform::DosFile full_font;
  half_font.OpenExisting(half_font_path, platform::DosFile::Access::kRead);
  full_font.OpenExisting(full_font_path);
  if (!JoinAccepts(full_font) || !JoinAccepts(half_font)) Refuse();
  full_font.Read(joined.data(), kHalfFontBytes);
  half_font.Read(joined.data() + kHalfFontBytes, kHalfFontBytes);
  const FontFileHeader header = MakeFontFileHeader();
  full_font.CreateAnew(full_font_path);
  full_font.Write(header.data(), kHeaderBytes);
  full_font.Write(joined.data(), kDosFormBytes);
  full_font.Close();
  half_font.Close();
  adapter::WriteLine("Joined successful !!!");
  platform::Halt(0);
}

}  // namespace fontfile
