#include "platform/terminal/graphics_probe.h"

#include <vector>

namespace platform {
namespace {

constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kCellSizeQuery = "\x1b[16t";
constexpr std::string_view kNameQuery = "\x1b[>q";
// mlterm's type in the secondary device attributes; it does not answer XTVERSION.
constexpr int kMltermType = 24;
constexpr size_t kMaxAnswer = 256;

// The numbers of CSI [marker] n ; n ... final, or nothing when the bytes are
// not that sequence. complete is false while the final byte has not come.
struct Csi {
  bool matches = false;
  bool complete = false;
  size_t length = 0;
  char final = 0;
  std::vector<int> numbers;
};

Csi ReadCsi(std::string_view bytes, char marker) {
  Csi csi;
  size_t at = 2;
  if (bytes.size() < 2 || bytes[0] != '\x1b' || bytes[1] != '[') return csi;
  if (marker != 0) {
    if (at >= bytes.size()) return {true, false, 0, 0, {}};
    if (bytes[at] != marker) return csi;
    ++at;
  }
  csi.numbers.push_back(0);
  for (; at < bytes.size() && at < kMaxAnswer; ++at) {
    const char byte = bytes[at];
    if (byte >= '0' && byte <= '9') {
      int& number = csi.numbers.back();
      number = number > 100000 ? number : number * 10 + (byte - '0');
    } else if (byte == ';') {
      csi.numbers.push_back(0);
    } else {
      if (byte < 0x40 || byte > 0x7E) return csi;
      csi.matches = csi.complete = true;
      csi.final = byte;
      csi.length = at + 1;
      return csi;
    }
  }
  csi.matches = at < kMaxAnswer;  // only the start has come
  return csi;
}

}  // namespace

GraphicsChoice GraphicsChoiceFor(std::string_view setting, std::string_view term, bool in_tmux,
                                 bool in_screen) {
  if (setting == "off") return GraphicsChoice::kOff;
  if (in_tmux || in_screen || term.starts_with("screen") || term.starts_with("tmux"))
    return GraphicsChoice::kOff;
  if (setting == "sixel") return GraphicsChoice::kSixel;
  if (setting == "kitty") return GraphicsChoice::kKitty;
  return GraphicsChoice::kAuto;
}

std::string GraphicsChoiceNote(std::string_view setting, std::string_view term, bool in_tmux,
                               bool in_screen) {
  if (setting != "sixel" && setting != "kitty") return {};
  if (GraphicsChoiceFor(setting, term, in_tmux, in_screen) != GraphicsChoice::kOff) return {};
  const bool screen = !in_tmux && (in_screen || term.starts_with("screen"));
  return "TULKA_GRAPHICS=" + std::string(setting) + " was ignored: " + (screen ? "screen" : "tmux") +
         " passes no images on, so the screen was drawn as text\n";
}

std::string GraphicsProbe::Query() const {
  if (choice_ == GraphicsChoice::kOff) return {};
  std::string query = std::string(kCellSizeQuery) + std::string(kNameQuery);
  if (choice_ != GraphicsChoice::kSixel) query.insert(0, kKittyQuery);
  return query;
}

size_t GraphicsProbe::Take(std::string_view bytes, bool& waiting) {
  waiting = false;
  if (choice_ == GraphicsChoice::kOff || bytes.empty() || bytes[0] != '\x1b') return 0;
  if (bytes.size() >= 2 && bytes[1] == '_') {
    // An APC answer: ESC _ G keys ; message ESC backslash.
    if (bytes.size() == 2 || bytes[2] != 'G') return 0;
    const size_t end = bytes.find("\x1b\\");
    if (end == std::string_view::npos) {
      waiting = bytes.size() < kMaxAnswer;
      return waiting ? 0 : bytes.size();
    }
    const std::string_view answer = bytes.substr(3, end - 3);
    if (answer.starts_with("i=31;")) kitty_ok_ = answer.substr(5) == "OK";
    return end + 2;
  }
  if (bytes.size() >= 2 && bytes[1] == 'P') {
    // XTVERSION's answer: ESC P > | name ESC backslash.
    if (bytes.size() >= 3 && bytes[2] != '>') return 0;
    if (bytes.size() >= 4 && bytes[3] != '|') return 0;
    const size_t end = bytes.find("\x1b\\");
    if (end == std::string_view::npos) {
      waiting = bytes.size() < kMaxAnswer;
      return waiting ? 0 : bytes.size();
    }
    name_ = bytes.substr(4, end - 4);
    return end + 2;
  }
  if (const Csi type = ReadCsi(bytes, '>'); type.complete && type.final == 'c')
    terminal_type_ = type.numbers[0];
  if (const Csi size = ReadCsi(bytes, 0); size.matches) {
    if (!size.complete) {
      waiting = true;
      return 0;
    }
    if (size.final != 't' || size.numbers.size() != 3 || size.numbers[0] != 6) return 0;
    reported_cell_ = {size.numbers[2], size.numbers[1]};
    return size.length;
  }
  if (const Csi attributes = ReadCsi(bytes, '?'); attributes.complete && attributes.final == 'c') {
    for (size_t i = 1; i < attributes.numbers.size(); ++i) sixel_ = sixel_ || attributes.numbers[i] == 4;
  }
  return 0;
}

GraphicsProtocol GraphicsProbe::Protocol() const {
  switch (choice_) {
    case GraphicsChoice::kOff: return GraphicsProtocol::kNone;
    case GraphicsChoice::kSixel: return GraphicsProtocol::kSixel;
    case GraphicsChoice::kKitty: return GraphicsProtocol::kKitty;
    case GraphicsChoice::kAuto: break;
  }
  if (kitty_ok_) return GraphicsProtocol::kKitty;
  return sixel_ ? GraphicsProtocol::kSixel : GraphicsProtocol::kNone;
}

SixelImages GraphicsProbe::SixelImagesKept() const {
  const bool keeps_every = name_.starts_with("foot(") || terminal_type_ == kMltermType;
  return keeps_every ? SixelImages::kEvery : SixelImages::kSixteen;
}

SixelHoles GraphicsProbe::SixelHolesShown() const {
  return terminal_type_ == kMltermType ? SixelHoles::kBackground : SixelHoles::kTransparent;
}

void GraphicsProbe::Reset() {
  name_.clear();
  terminal_type_ = -1;
  kitty_ok_ = false;
  sixel_ = false;
  reported_cell_ = {};
}

}  // namespace platform
