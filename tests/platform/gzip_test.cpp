// gzip files made here as gzip -9n makes them, judged by gzip itself, and
// gzip files and zlib data inflated, whole, cut short, or past the limit.

#include "platform/compression/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace platform {
namespace {

constexpr size_t kLimit = size_t{1} << 24;
const char* const kGzip = "/usr/bin/gzip";

// Bytes that deflate neither to nothing nor to their own length: a font's
// worth of a few repeated rows with some noise.
std::string FontLike(size_t size) {
  std::string bytes(size, '\0');
  uint32_t seed = 7;
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(i % 16 < 4 ? 0 : (seed >> 28) == 0 ? seed >> 8 : 0x3C);
  }
  return bytes;
}

struct GzipCase {
  const char* name;
  std::string bytes;
};

class GzipTest : public ::testing::TestWithParam<GzipCase> {
 protected:
  static testing_support::RunOptions Arguments(std::vector<std::string> args) {
    testing_support::RunOptions options;
    options.args = std::move(args);
    return options;
  }

  testing_support::Sandbox box_;
};

// The header gzip -9n writes: deflate, no flags (so no name), time stamp 0,
// best compression, Unix.
TEST_P(GzipTest, HeaderIsGzipNinesWithNoNameNorTime) {
  const std::string gz = Gzip(GetParam().bytes);
  ASSERT_GE(gz.size(), 18u);
  EXPECT_EQ(gz.substr(0, 10), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03", 10));
  EXPECT_TRUE(IsGzip(gz));
}

TEST_P(GzipTest, GzipFindsItIntactAndInflatesItToTheBytes) {
  if (!std::filesystem::exists(kGzip)) GTEST_SKIP() << "no gzip";
  box_.Write("font.psf.gz", Gzip(GetParam().bytes));
  const testing_support::RunResult test = box_.Run(kGzip, Arguments({"-t", "font.psf.gz"}));
  EXPECT_EQ(test.exit_code, 0) << test.err;
  const testing_support::RunResult cat = box_.Run(kGzip, Arguments({"-dc", "font.psf.gz"}));
  EXPECT_EQ(cat.exit_code, 0) << cat.err;
  EXPECT_TRUE(cat.out == GetParam().bytes);
}

TEST_P(GzipTest, GunzipGivesTheBytesBack) {
  std::string out = "left over";
  EXPECT_EQ(Gunzip(Gzip(GetParam().bytes), kLimit, out), GunzipResult::kDone);
  EXPECT_TRUE(out == GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Bytes, GzipTest,
                         ::testing::Values(GzipCase{"Empty", ""}, GzipCase{"OneByte", "\x36"},
                                           GzipCase{"Font", FontLike(4096 + 4)},
                                           GzipCase{"LargeFont", FontLike(512 * 128 + 32)},
                                           GzipCase{"Nuls", std::string(1 << 16, '\0')}),
                         [](const ::testing::TestParamInfo<GzipCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(GunzipTest, ReadsEveryMemberOfAFile) {
  std::string out;
  EXPECT_EQ(Gunzip(Gzip("first ") + Gzip("second"), kLimit, out), GunzipResult::kDone);
  EXPECT_EQ(out, "first second");
}

TEST(GunzipTest, RefusesWhatIsCutShortOrWouldGrowPastTheLimit) {
  const std::string bytes = FontLike(4096);
  const std::string gz = Gzip(bytes);
  std::string out;
  EXPECT_EQ(Gunzip(gz.substr(0, gz.size() - 1), kLimit, out), GunzipResult::kBroken);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Gunzip(gz + "junk", kLimit, out), GunzipResult::kBroken);
  EXPECT_EQ(Gunzip(gz, bytes.size() - 1, out), GunzipResult::kTooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Gunzip(gz, bytes.size(), out), GunzipResult::kDone);
}

std::string ZlibData(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            bytes.size(), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

TEST(InflateZlibTest, InflatesZlibDataAndNotGzip) {
  const std::string bytes = FontLike(2000);
  const std::string data = ZlibData(bytes);
  std::string out;
  EXPECT_EQ(InflateZlib(data, kLimit, out), GunzipResult::kDone);
  EXPECT_TRUE(out == bytes);
  EXPECT_EQ(InflateZlib(data.substr(0, data.size() / 2), kLimit, out), GunzipResult::kBroken);
  EXPECT_EQ(InflateZlib(data, bytes.size() - 1, out), GunzipResult::kTooLarge);
  EXPECT_EQ(InflateZlib(Gzip(bytes), kLimit, out), GunzipResult::kBroken);
}

}  // namespace
}  // namespace platform
