#pragma once
// The headless key script (TULKA_KEYS), UTF-8: a literal character is its
// code page 866 byte; <Name> is a key (<Up> <Down> <Left> <Right> <Home> <End>
// <PgUp> <PgDn> <Ins> <Del> <F1> <F2> <Enter> <Esc> <Tab> <Backspace>
// <CtrlBackspace> <Alt8> <Space>); <#NN> is the byte NN in decimal; <#0,NN>
// the extended key NN; << is a literal <.

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/keyboard.h"

namespace platform {

struct KeyScript {
  std::vector<KeyPress> keys;
  std::string error;  // empty when the whole script was understood
};

KeyScript ParseKeyScript(std::string_view script);

}  // namespace platform
