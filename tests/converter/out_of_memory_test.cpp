// dornavex with too little memory for the font it is given: a run-time
// error as DOS gave one, and the file it would have replaced left as it was.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"

namespace {

using testing_support::Sandbox;

// A BDF font of 110,000 glyphs of 8x16, 14 MB: within the size limit, more
// than the converter can hold in the address space it is given below.
std::string ManyGlyphs() {
  std::string bdf = "STARTFONT 2.1\nFONT big\nSIZE 16 75 75\nFONTBOUNDINGBOX 8 16 0 -4\nCHARS 110000\n";
  for (int i = 0; i < 110000; ++i) {
    bdf += "STARTCHAR c" + std::to_string(i) + "\nENCODING " + std::to_string(i) +
           "\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -4\nBITMAP\n";
    for (int row = 0; row < 16; ++row) bdf += "AA\n";
    bdf += "ENDCHAR\n";
  }
  return bdf + "ENDFONT\n";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(OutOfMemoryTest, IsRunTimeError203AndKeepsTheOldFile) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
  Sandbox box;
  box.Write("big.bdf", ManyGlyphs());
  box.Write("o.fnt", "the old file");
  // 10 MB of address space: the program starts, the font does not fit.
  testing_support::RunOptions options;
  options.args = {"-c", "ulimit -v 10000; exec \"$0\" \"$@\"", testing_support::DornavexPath().string(),
                  "big.bdf", "o.fnt"};
  const testing_support::RunResult run = box.Run("/bin/sh", options);
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.exit_code, 203) << run.out << run.err;
  EXPECT_NE(run.out.find("Runtime error 203: heap overflow\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << run.err;
  EXPECT_EQ(box.Read("o.fnt"), "the old file");
}

}  // namespace
