#include "platform/display/headless_dump.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/codepage/cp866.h"
#include "platform/display/png_image.h"
#include "platform/display/renderer.h"
#include "platform/machine/speaker.h"

namespace platform {
namespace {

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool WriteText(const std::string& path, const std::string& text) {
  return WriteFile(path, text.data(), text.size());
}

}  // namespace

std::string ScreenText(const Vga& vga) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column)
      AppendUtf8(text, Cp866ToUnicode(vga.At(column, row).character));
    text += '\n';
  }
  return text;
}

std::string AttributeText(const Vga& vga) {
  std::string text;
  char hex[4];
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      std::snprintf(hex, sizeof hex, "%02X", vga.At(column, row).attribute);
      if (column > 0) text += ' ';
      text += hex;
    }
    text += '\n';
  }
  return text;
}

std::string CursorText(const Vga& vga) {
  return std::string(vga.CursorVisible() ? "visible" : "hidden") + " " +
         std::to_string(vga.cursor_start & 0x1F) + " " + std::to_string(vga.cursor_end & 0x1F) + " " +
         std::to_string(vga.cursor_column + 1) + " " + std::to_string(vga.cursor_row + 1) + "\n";
}

bool WriteHeadlessDump(const std::string& folder, const Vga& vga) {
  mkdir(folder.c_str(), 0777);
  const std::string base = folder + "/";
  std::string tones;
  for (const std::string& tone : SpeakerLog()) tones += tone + "\n";
  const int height = FrameHeight(vga);
  auto pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(kFrameWidth) * static_cast<size_t>(height));
  RenderScreen(vga, pixels.get(), true, true);
  const std::vector<uint8_t> glyphs = InstalledGlyphs(vga);
  bool ok = WriteText(base + "screen.txt", ScreenText(vga));
  ok = WriteText(base + "attrs.txt", AttributeText(vga)) && ok;
  ok = WritePng(base + "screen.png", pixels.get(), kFrameWidth, height) && ok;
  ok = WriteFile(base + "font.bin", glyphs.data(), glyphs.size()) && ok;
  ok = WriteText(base + "tones.txt", tones) && ok;
  ok = WriteText(base + "border.txt", std::to_string(vga.border) + "\n") && ok;
  ok = WriteText(base + "cursor.txt", CursorText(vga)) && ok;
  return ok;
}

}  // namespace platform
