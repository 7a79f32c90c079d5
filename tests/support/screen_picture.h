#pragma once
// The pictures of screens kept as fixtures in tests/screens/fixtures: the
// adapter drawn as a VGA shows it and compared dot for dot with its fixture,
// or written as the fixture when TULKA_UPDATE_PICTURES=1. A picture that
// differs is written under the build folder (tests/screens-pictures) to be
// looked at.

#include <string>

#include "platform/machine/vga.h"

namespace testing_support {

void ExpectPictureAsFixture(const platform::Vga& vga, const std::string& name);

}  // namespace testing_support
