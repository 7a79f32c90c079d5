#include "tests/support/screen_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/display/png_image.h"
#include "platform/display/renderer.h"
#include "tests/support/program_run.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

fs::path FixturePath(const std::string& name) {
  return fs::path(TULKA_SOURCE_DIR) / "tests" / "screens" / "fixtures" / (name + ".png");
}

// The fixture's dots, or none when it is missing or not a picture of that size.
std::vector<uint32_t> FixtureDots(const std::string& name, int height) {
  std::vector<uint32_t> dots;
  const std::string png = ReadFile(FixturePath(name));
  const auto wanted = [height](int w, int h) { return w == platform::kFrameWidth && h == height; };
  const auto row = [&dots](int, const uint32_t* pixels) {
    dots.insert(dots.end(), pixels, pixels + platform::kFrameWidth);
  };
  if (platform::ReadPng(png, wanted, row).status != platform::PngRead::Status::kRead) dots.clear();
  return dots;
}

size_t DifferentDots(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += (a[i] | 0xFF000000u) != (b[i] | 0xFF000000u) ? 1 : 0;
  return count;
}

}  // namespace

void ExpectPictureAsFixture(const platform::Vga& vga, const std::string& name) {
  const int height = platform::FrameHeight(vga);
  std::vector<uint32_t> frame(static_cast<size_t>(platform::kFrameWidth) * platform::kMaxFrameHeight);
  platform::RenderScreen(vga, frame.data(), true, true);
  frame.resize(static_cast<size_t>(platform::kFrameWidth) * static_cast<size_t>(height));
  const char* update = std::getenv("TULKA_UPDATE_PICTURES");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(platform::WritePng(FixturePath(name).string(), frame.data(), platform::kFrameWidth, height));
    return;
  }
  const size_t different = DifferentDots(frame, FixtureDots(name, height));
  if (different != 0) {
    const fs::path seen = fs::path(TULKA_BINARY_DIR) / "tests" / "screens-pictures" / (name + ".png");
    fs::create_directories(seen.parent_path());
    platform::WritePng(seen.string(), frame.data(), platform::kFrameWidth, height);
    ADD_FAILURE() << different << " dots differ from " << FixturePath(name) << "; the picture is " << seen;
  }
}

}  // namespace testing_support
