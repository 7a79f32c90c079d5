#include "platform/terminal/sixel_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/display/renderer.h"

namespace platform {
namespace {

constexpr int kColours = 16;
constexpr int kBandRows = 6;

void AppendNumber(std::string& out, int number) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// The length of the run of value at the start of bytes, at most length:
// eight bytes at a time while it lasts, since most of a colour's line is one
// long run of empty sixels.
int RunLength(const uint8_t* bytes, int length, uint8_t value) {
  const uint64_t pattern = value * 0x0101010101010101ull;
  int run = 0;
  for (uint64_t word = 0; run + 8 <= length; run += 8) {
    std::memcpy(&word, bytes + run, sizeof word);
    if (word != pattern) break;
  }
  while (run < length && bytes[run] == value) ++run;
  return run;
}

// One colour's sixels of a band, run-length coded: a run of four or more as
// "!count char"; trailing empty sixels are left out.
void AppendRuns(std::string& out, const uint8_t* sixels, int width) {
  int end = width;
  while (end >= 8) {
    uint64_t word = 0;
    std::memcpy(&word, sixels + end - 8, sizeof word);
    if (word != 0) break;
    end -= 8;
  }
  while (end > 0 && sixels[end - 1] == 0) --end;
  for (int at = 0; at < end;) {
    const int run = RunLength(sixels + at, end - at, sixels[at]);
    const char glyph = static_cast<char>('?' + sixels[at]);
    if (run >= 4) {
      out += '!';
      AppendNumber(out, run);
      out += glyph;
    } else {
      out.append(static_cast<size_t>(run), glyph);
    }
    at += run;
  }
}

void AppendRegister(std::string& out, int index) {
  const uint32_t rgb = VgaPaletteColour(index);
  out += '#';
  AppendNumber(out, index);
  out += ";2";
  for (int shift : {16, 8, 0}) {
    out += ';';
    AppendNumber(out, SixelPercent(static_cast<int>((rgb >> shift) & 0xFF)));
  }
}

// The start of the image: its size and the colour registers it uses that
// the terminal does not hold.
std::string Introducer(int width, int height, uint16_t colours, HeldRegisters* held) {
  if (held != nullptr) {
    colours = static_cast<uint16_t>(colours & ~*held);
    *held = static_cast<HeldRegisters>(*held | colours);
  }
  std::string out = "\x1bP0;1;0q\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  for (int index = 0; index < kColours; ++index) {
    if ((colours >> index) & 1) AppendRegister(out, index);
  }
  return out;
}

int BandCount(int height) { return (height + kBandRows - 1) / kBandRows; }

// An image's width or height: the scaled region's, or less where the options limit it.
int ImageSize(int whole, int limit) { return limit > 0 ? std::min(whole, limit) : whole; }

// Encodes the bands of one region: for each colour a line of sixels, the
// palette indices of one of the region's rows, and which dot of that row
// each column of the image shows (no division a dot).
class BandEncoder {
 public:
  BandEncoder(const uint32_t* pixels, int stride, const PictureRegion& region, int scale,
              const SixelOptions& options)
      : pixels_(pixels),
        stride_(stride),
        region_(region),
        scale_(scale),
        skip_y_(options.skip_y),
        blank_above_(options.blank_above),
        hole_(options.hole),
        width_(ImageSize(region.width * scale - options.skip_x, options.width)),
        height_(ImageSize(region.height * scale - options.skip_y, options.height)),
        sixels_(static_cast<size_t>(kColours) * static_cast<size_t>(width_)),
        indices_(static_cast<size_t>(region.width)),
        source_column_(static_cast<size_t>(width_)) {
    for (int x = 0; x < width_; ++x) source_column_[static_cast<size_t>(x)] = (x + options.skip_x) / scale;
  }

  int width() const { return width_; }
  int height() const { return blank_above_ + height_; }

  // Appends one band's lines ("#colour runs", joined by '$'), and gives the
  // colours it used; the hole colour's dots stay unset.
  uint16_t Append(std::string& out, int band) {
    // Locals, not members, in the loops: the byte stores could alias members.
    const int width = width_;
    const uint8_t* const indices = indices_.data();
    const int* const source_column = source_column_.data();
    uint8_t* const sixels = sixels_.data();
    uint16_t colours = 0;
    int converted = -1;
    for (int bit = 0; bit < kBandRows && band * kBandRows + bit < height(); ++bit) {
      const int dot_row = band * kBandRows + bit - blank_above_;
      if (dot_row < 0) continue;
      const int source_row = (dot_row + skip_y_) / scale_;
      if (source_row != converted) {
        colours |= Convert(source_row);
        converted = source_row;
      }
      const auto mask = static_cast<uint8_t>(1 << bit);
      if (scale_ == 1) {
        for (int x = 0; x < width; ++x) sixels[indices[x] * width + x] |= mask;
      } else {
        for (int x = 0; x < width; ++x) sixels[indices[source_column[x]] * width + x] |= mask;
      }
    }
    bool first = true;
    for (int index = 0; index < kColours; ++index) {
      if (((colours >> index) & 1) == 0) continue;
      uint8_t* line = sixels_.data() + static_cast<size_t>(index) * static_cast<size_t>(width_);
      if (index != hole_) {
        if (!first) out += '$';
        first = false;
        out += '#';
        AppendNumber(out, index);
        AppendRuns(out, line, width_);
      }
      std::fill(line, line + width_, 0);
    }
    return hole_ < 0 ? colours : static_cast<uint16_t>(colours & ~(1u << hole_));
  }

 private:
  // The palette indices of a row of the region into indices_: the colours in it.
  uint16_t Convert(int source_row) {
    const PaletteIndices& palette = ThePaletteIndices();
    const uint32_t* row =
        pixels_ + static_cast<size_t>(region_.y + source_row) * static_cast<size_t>(stride_) + region_.x;
    uint8_t* const indices = indices_.data();
    const int width = region_.width;
    unsigned colours = 0;
    for (int x = 0; x < width; ++x) {
      const uint8_t index = palette.Of(row[x]);
      indices[x] = index;
      colours |= 1u << index;
    }
    return static_cast<uint16_t>(colours);
  }

  const uint32_t* pixels_;
  int stride_;
  PictureRegion region_;
  int scale_;
  int skip_y_;
  int blank_above_;
  int hole_;
  int width_;
  int height_;
  std::vector<uint8_t> sixels_;
  std::vector<uint8_t> indices_;
  std::vector<int> source_column_;
};

}  // namespace

std::string EncodeSixel(const uint32_t* pixels, int stride, const PictureRegion& region, int scale,
                        const SixelOptions& options) {
  BandEncoder encoder(pixels, stride, region, scale, options);
  const int width = encoder.width();
  const int height = encoder.height();
  std::string bands;
  bands.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) / 8 + 64);
  uint16_t colours = 0;
  for (int band = 0; band < BandCount(height); ++band) {
    if (band > 0) bands += '-';
    colours = static_cast<uint16_t>(colours | encoder.Append(bands, band));
  }
  return Introducer(width, height, colours, options.held) + bands + "\x1b\\";
}

void SixelImageCache::Changed(int first_row, int last_row) {
  if (bands_.empty()) return;
  const int first = std::max(0, (first_row - region_.y) * scale_ / kBandRows);
  const int last =
      std::min(static_cast<int>(bands_.size()) - 1, ((last_row - region_.y + 1) * scale_ - 1) / kBandRows);
  for (int band = first; band <= last; ++band) bands_[static_cast<size_t>(band)].valid = false;
}

void SixelImageCache::Forget() { bands_.clear(); }

void SixelImageCache::Prepare(const uint32_t* pixels, int stride, const PictureRegion& region, int scale) {
  if (region != region_ || scale != scale_) {
    bands_.clear();
    region_ = region;
    scale_ = scale;
  }
  bands_.resize(static_cast<size_t>(BandCount(region.height * scale)));
  if (std::all_of(bands_.begin(), bands_.end(), [](const Band& band) { return band.valid; })) return;
  BandEncoder encoder(pixels, stride, region, scale, {});
  for (size_t band = 0; band < bands_.size(); ++band) {
    Band& cached = bands_[band];
    if (cached.valid) continue;
    cached.bytes.clear();
    cached.colours = encoder.Append(cached.bytes, static_cast<int>(band));
    cached.valid = true;
  }
}

std::string SixelImageCache::Encode(const uint32_t* pixels, int stride, const PictureRegion& region,
                                    int scale, HeldRegisters* held) {
  Prepare(pixels, stride, region, scale);
  uint16_t colours = 0;
  size_t size = 0;
  for (const Band& band : bands_) {
    colours = static_cast<uint16_t>(colours | band.colours);
    size += band.bytes.size() + 1;
  }
  std::string out = Introducer(region.width * scale, region.height * scale, colours, held);
  out.reserve(out.size() + size + 2);
  for (size_t band = 0; band < bands_.size(); ++band) {
    if (band > 0) out += '-';
    out += bands_[band].bytes;
  }
  out += "\x1b\\";
  return out;
}

}  // namespace platform
