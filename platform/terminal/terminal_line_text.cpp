#include "platform/terminal/terminal_line_text.h"

#include "platform/terminal/ansi_colours.h"
#include "platform/terminal/terminal_charset.h"

namespace platform {
namespace {

class TerminalLineText : public LineText {
 public:
  void AppendColours(std::string& out, uint8_t attribute) const override { AppendSgr(out, attribute, false); }
  void AppendColoursReset(std::string& out) const override { out += kSgrReset; }
  void AppendGlyph(std::string& out, uint8_t byte) const override { charset_.AppendGlyph(out, byte); }

 private:
  TerminalCharset charset_ = TerminalCharset::OfLocale();
};

}  // namespace

std::unique_ptr<LineText> MakeTerminalLineText() { return std::make_unique<TerminalLineText>(); }

}  // namespace platform
