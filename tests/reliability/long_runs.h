#pragma once
// How long the reliability tests run: their short form in the ordinary suite,
// ten times as much with TULKA_LONG_SOAK=1 in the environment.

#include <cstdlib>
#include <cstring>

namespace reliability {

inline int Scaled(int short_form) {
  const char* value = std::getenv("TULKA_LONG_SOAK");
  const bool long_form = value != nullptr && std::strcmp(value, "1") == 0;
  return long_form ? short_form * 10 : short_form;
}

}  // namespace reliability
