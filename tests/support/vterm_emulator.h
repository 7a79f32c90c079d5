#pragma once
// A real terminal emulator (libvterm) that reads what the terminal back-end
// writes, so tests can look at the cells, colours and modes a user would see.

#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/codepage/cp866.h"

namespace testing_support {

class Emulator {
 public:
  // reply gets what the emulator answers to the program's queries.
  Emulator(int columns, int rows, std::function<void(const char*, size_t)> reply = {})
      : vt_(vterm_new(rows, columns)), reply_(std::move(reply)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Emulator::OnOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = {nullptr,           nullptr, nullptr, &Emulator::OnProperty,
                                                   &Emulator::OnBell, nullptr, nullptr, nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const char* bytes, size_t length) { vterm_input_write(vt_, bytes, length); }
  void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }
  void Resize(int columns, int rows) { vterm_set_size(vt_, rows, columns); }

  VTermScreenCell At(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  char32_t Glyph(int column, int row) const {
    const uint32_t first = At(column, row).chars[0];
    return first == 0 ? U' ' : first;
  }
  std::string Text(int column, int row, int width) const {
    std::string text;
    for (int at = column; at < column + width; ++at) platform::AppendUtf8(text, Glyph(at, row));
    return text;
  }
  bool RowHas(int row, const std::string& text, int width = 200) const {
    return Text(0, row, width).find(text) != std::string::npos;
  }
  // What the emulator sends for a key in its present modes.
  std::string KeyOutput(VTermKey key) {
    capturing_ = true;
    captured_.clear();
    vterm_keyboard_key(vt_, key, VTERM_MOD_NONE);
    capturing_ = false;
    return captured_;
  }
  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return position;
  }
  bool PenIsDefault() const {
    VTermState* state = vterm_obtain_state(vt_);
    VTermValue fore{}, back{}, blink{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fore);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &back);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
    return VTERM_COLOR_IS_DEFAULT_FG(&fore.color) && VTERM_COLOR_IS_DEFAULT_BG(&back.color) &&
           blink.boolean == 0;
  }

  bool cursor_visible = true;
  bool cursor_blink = false;
  int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool alternate_screen = false;
  bool title_set = false;
  int bells = 0;

 private:
  static void OnOutput(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (self->capturing_) {
      self->captured_.append(bytes, length);
    } else if (self->reply_) {
      self->reply_(bytes, length);
    }
  }
  static int OnProperty(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    switch (property) {
      case VTERM_PROP_CURSORVISIBLE: self->cursor_visible = value->boolean != 0; break;
      case VTERM_PROP_CURSORBLINK: self->cursor_blink = value->boolean != 0; break;
      case VTERM_PROP_CURSORSHAPE: self->cursor_shape = value->number; break;
      case VTERM_PROP_ALTSCREEN: self->alternate_screen = value->boolean != 0; break;
      case VTERM_PROP_TITLE:
      case VTERM_PROP_ICONNAME: self->title_set = true; break;
      default: break;
    }
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<Emulator*>(user)->bells;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  std::function<void(const char*, size_t)> reply_;
  bool capturing_ = false;
  std::string captured_;
};

}  // namespace testing_support
