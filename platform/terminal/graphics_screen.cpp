#include "platform/terminal/graphics_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/kitty_graphics.h"
#include "platform/terminal/picture_region.h"
#include "platform/terminal/sixel_encoder.h"

namespace platform {
namespace {

// xterm keeps this many sixel images and paints back only those.
constexpr int kSixelImageLimit = 16;
// xterm draws no sixel image larger than this in either direction.
constexpr int kSixelMaxDots = 1000;
// Changed cells closer than this on a terminal row go into one image.
constexpr int kSixelGapCells = 3;
// More changed cells than this, or more cell images than kMaxLooks kept in
// the terminal, and kitty gets the whole picture again.
constexpr int kKittyMaxChangedCells = 400;
constexpr size_t kKittyMaxLooks = 2048;
constexpr uint32_t kFirstLookId = 16;
constexpr int kBaseLayer = 0;
constexpr int kCellLayer = 1;
// Sixel images share the terminal's colour registers (xterm's mode 1070 off;
// mlterm always does), so that each VGA colour is defined once, not in every
// image: a cell's image is about half its colour definitions otherwise. The
// registers always hold the VGA colours of their numbers. Set back to
// xterm's default when the pictures go.
constexpr std::string_view kSharedRegisters = "\x1b[?1070l";

// The VGA colours a text background shows exactly in every terminal.
constexpr size_t kBlack = 0;
constexpr size_t kWhite = 15;

void AppendNumber(std::string& out, int number) { out += std::to_string(number); }

// Where a cell's line of dots starts in the picture, for cells cell_height
// dots high.
size_t DotOf(int column, int row, int line, int cell_height) {
  return static_cast<size_t>((row * cell_height + line) * kFrameWidth + column * kCellWidth);
}

bool SameCell(const Frame& a, const Frame& b, int column, int row, int cell_height) {
  for (int line = 0; line < cell_height; ++line) {
    const size_t at = DotOf(column, row, line, cell_height);
    if (std::memcmp(a.data() + at, b.data() + at, kCellWidth * sizeof(uint32_t)) != 0) return false;
  }
  return true;
}

// A cell's dots as palette indices: the key of kitty's cell images.
std::string LookOf(const Frame& frame, int column, int row, int cell_height) {
  std::string look(static_cast<size_t>(kCellWidth * cell_height), '\0');
  for (int line = 0; line < cell_height; ++line) {
    const size_t at = DotOf(column, row, line, cell_height);
    for (int dot = 0; dot < kCellWidth; ++dot) {
      look[static_cast<size_t>(line * kCellWidth + dot)] =
          static_cast<char>(PaletteIndexOf(frame[at + static_cast<size_t>(dot)]));
    }
  }
  return look;
}

}  // namespace

GraphicsScreen::GraphicsScreen(GraphicsProtocol protocol, SixelImages kept, SixelHoles holes)
    : protocol_(protocol),
      kept_(kept),
      holes_(holes),
      next_(std::make_unique<platform::Frame>()),
      shown_(std::make_unique<platform::Frame>()),
      rendered_(std::make_unique<Rendered>()),
      base_(std::make_unique<platform::Frame>()),
      placed_(static_cast<size_t>(kScreenColumns * kScreenRows), 0) {}

void GraphicsScreen::Resize(int columns, int rows, CellPixels cell) {
  columns_ = columns;
  rows_ = rows;
  cell_ = cell;
  Layout();
  Invalidate();
}

void GraphicsScreen::Invalidate() { valid_ = false; }

void GraphicsScreen::Follow(const Vga& vga) {
  if (vga.glyph_height == glyph_height_) return;
  glyph_height_ = vga.glyph_height;
  cell_height_ = CellHeight(vga);
  Layout();
  Invalidate();
}

void GraphicsScreen::Layout() {
  picture_columns_ = 0;
  picture_rows_ = 0;
  if (cell_.width <= 0 || cell_.height <= 0) return;
  const int reserved = protocol_ == GraphicsProtocol::kSixel ? 1 : 0;
  scale_ = std::max(1, std::min(columns_ * cell_.width / kFrameWidth,
                                (rows_ - reserved) * cell_.height / picture_height()));
  if (SixelLimits())
    scale_ = std::max(1, std::min(scale_, kSixelMaxDots / std::max(kFrameWidth, picture_height())));
  picture_columns_ = (kFrameWidth * scale_ + cell_.width - 1) / cell_.width;
  picture_rows_ = (picture_height() * scale_ + cell_.height - 1) / cell_.height;
  origin_column_ = std::max(0, (columns_ - picture_columns_) / 2);
  origin_row_ = std::max(0, (rows_ - reserved - picture_rows_) / 2);
}

bool GraphicsScreen::Fits() const {
  if (protocol_ == GraphicsProtocol::kNone || picture_columns_ == 0) return false;
  if (SixelLimits() && std::max(kFrameWidth, picture_height()) * scale_ > kSixelMaxDots) return false;
  const int reserved = protocol_ == GraphicsProtocol::kSixel ? 1 : 0;
  return columns_ >= picture_columns_ && rows_ >= picture_rows_ + reserved;
}

bool GraphicsScreen::TextUnderneath() const {
  return protocol_ == GraphicsProtocol::kKitty && cell_.width == kCellWidth * scale_ &&
         cell_.height == cell_height_ * scale_;
}

bool GraphicsScreen::Animates(const Vga& vga) {
  if (vga.CursorVisible()) return true;
  return std::any_of(vga.cells.begin(), vga.cells.end(),
                     [](const Cell& cell) { return (cell.attribute & 0x80) != 0; });
}

std::string GraphicsScreen::Frame(const Vga& vga, bool blink_on, bool cursor_on) {
  Follow(vga);
  if (!Fits()) return {};
  if (!valid_) {
    RenderScreen(vga, shown_->data(), blink_on, cursor_on);
    whole_sixel_.Forget();
    Remember(vga, blink_on, cursor_on);
    std::string out = WholePicture();
    valid_ = true;
    return out;
  }
  const std::vector<bool> dirty = DirtyCells(vga, blink_on, cursor_on);
  const bool blink_only = BlinkOnly(vga);
  Remember(vga, blink_on, cursor_on);
  std::vector<bool> rows(static_cast<size_t>(kScreenRows));
  for (size_t cell = 0; cell < dirty.size(); ++cell)
    rows[cell / kScreenColumns] = rows[cell / kScreenColumns] || dirty[cell];
  for (int first = 0; first < kScreenRows; ++first) {
    if (!rows[static_cast<size_t>(first)]) continue;
    int last = first;
    while (last + 1 < kScreenRows && rows[static_cast<size_t>(last + 1)]) ++last;
    RenderRows(vga, next_->data(), first, last, blink_on, cursor_on);
    first = last;
  }
  const std::vector<bool> changed = ChangedCells(dirty);
  if (std::find(changed.begin(), changed.end(), true) == changed.end()) return {};
  if (protocol_ == GraphicsProtocol::kSixel) return SixelChanges(changed, blink_only);
  Show(changed);
  return KittyChanges(changed);
}

std::vector<bool> GraphicsScreen::DirtyCells(const Vga& vga, bool blink_on, bool cursor_on) const {
  const Rendered& before = *rendered_;
  std::array<bool, kMaxGlyphCount> glyph_changed{};
  for (size_t glyph = 0; glyph < glyph_changed.size(); ++glyph) {
    glyph_changed[glyph] = std::memcmp(vga.font.data() + glyph * kGlyphPitch,
                                       before.font.data() + glyph * kGlyphPitch, kGlyphPitch) != 0;
  }
  const bool phase_changed = blink_on != before.blink_on;
  std::vector<bool> dirty(vga.cells.size());
  for (size_t at = 0; at < vga.cells.size(); ++at) {
    const Cell& cell = vga.cells[at];
    const Cell& old = before.cells[at];
    dirty[at] = cell != old || glyph_changed[static_cast<size_t>(cell.Code())] ||
                (phase_changed && (cell.attribute & 0x80) != 0);
  }
  // The cursor: the cell it leaves and the cell it takes, when it changes.
  const bool cursor_drawn = cursor_on && vga.CursorVisible();
  const bool cursor_changed =
      cursor_drawn != before.cursor_drawn || vga.cursor_start != before.cursor_start ||
      vga.cursor_end != before.cursor_end || vga.cursor_column != before.cursor_column ||
      vga.cursor_row != before.cursor_row;
  auto mark = [&dirty](int column, int row) {
    if (column < kScreenColumns && row < kScreenRows)
      dirty[static_cast<size_t>(row * kScreenColumns + column)] = true;
  };
  if (cursor_changed && before.cursor_drawn) mark(before.cursor_column, before.cursor_row);
  if (cursor_changed && cursor_drawn) mark(vga.cursor_column, vga.cursor_row);
  return dirty;
}

bool GraphicsScreen::BlinkOnly(const Vga& vga) const {
  const Rendered& before = *rendered_;
  return vga.cells == before.cells && vga.font == before.font && vga.cursor_start == before.cursor_start &&
         vga.cursor_end == before.cursor_end && vga.cursor_column == before.cursor_column &&
         vga.cursor_row == before.cursor_row;
}

void GraphicsScreen::Remember(const Vga& vga, bool blink_on, bool cursor_on) {
  Rendered& now = *rendered_;
  now.cells = vga.cells;
  now.font = vga.font;
  now.cursor_start = vga.cursor_start;
  now.cursor_end = vga.cursor_end;
  now.cursor_column = vga.cursor_column;
  now.cursor_row = vga.cursor_row;
  now.blink_on = blink_on;
  now.cursor_drawn = cursor_on && vga.CursorVisible();
}

std::string GraphicsScreen::Remove() {
  valid_ = false;
  if (protocol_ == GraphicsProtocol::kKitty) {
    looks_.clear();
    std::fill(placed_.begin(), placed_.end(), 0);
    base_id_ = 0;
    return KittyDeleteAll();
  }
  return std::string(kSixelRemoval);
}

std::vector<bool> GraphicsScreen::ChangedCells(const std::vector<bool>& dirty) const {
  std::vector<bool> changed(dirty.size());
  for (size_t at = 0; at < dirty.size(); ++at) {
    changed[at] = dirty[at] && !SameCell(*next_, *shown_, static_cast<int>(at % kScreenColumns),
                                         static_cast<int>(at / kScreenColumns), cell_height_);
  }
  return changed;
}

void GraphicsScreen::Show(const std::vector<bool>& changed) {
  for (int row = 0; row < kScreenRows; ++row) {
    if (CopyCells(changed, row, *next_, *shown_))
      whole_sixel_.Changed(row * cell_height_, row * cell_height_ + cell_height_ - 1);
  }
}

bool GraphicsScreen::CopyCells(const std::vector<bool>& changed, int row, const platform::Frame& from,
                               platform::Frame& to) const {
  bool any = false;
  for (int column = 0; column < kScreenColumns; ++column) {
    if (!changed[static_cast<size_t>(row * kScreenColumns + column)]) continue;
    any = true;
    for (int line = 0; line < cell_height_; ++line) {
      const auto at = static_cast<long>(DotOf(column, row, line, cell_height_));
      std::copy_n(from.begin() + at, kCellWidth, to.begin() + at);
    }
  }
  return any;
}

void GraphicsScreen::Prepare() {
  // Once half of xterm's images are used, a key may soon need the whole
  // picture; before that the work would mostly be done again.
  if (SixelLimits() && valid_ && sixel_images_ * 2 >= kSixelImageLimit) {
    whole_sixel_.Prepare(shown_->data(), kFrameWidth, {0, 0, kFrameWidth, picture_height()}, scale_);
  }
}

std::string GraphicsScreen::MoveTo(int column, int row) const {
  std::string out = "\x1b[";
  AppendNumber(out, origin_row_ + row + 1);
  out += ';';
  AppendNumber(out, origin_column_ + column + 1);
  out += 'H';
  return out;
}

std::string GraphicsScreen::WholePicture() {
  const PictureRegion whole{0, 0, kFrameWidth, picture_height()};
  std::string out = "\x1b[?25l";
  // Under xterm's limit the screen is cleared before the picture goes again,
  // which takes its images away: else it would keep 15 older ones, and
  // recycle the new picture (the image whose top is highest, the oldest of
  // equals) for the next one.
  if ((!valid_ || SixelLimits()) && !TextUnderneath()) {
    out += "\x1b[0m\x1b[2J";
    sixel_background_ = -1;
  }
  if (protocol_ == GraphicsProtocol::kSixel) {
    if (!valid_) {
      out += kSharedRegisters;
      held_registers_ = 0;
    }
    out += MoveTo(0, 0);
    out += whole_sixel_.Encode(shown_->data(), kFrameWidth, whole, scale_, &held_registers_);
    sixel_images_ = 1;
    from_first_row_ = false;
    return out;
  }
  // Kitty: a new id for the new picture (sending an image again under an id
  // drops its placements), then the old picture and the cell images over it go.
  if (base_id_ == 0 || looks_.size() > kKittyMaxLooks) {
    out += KittyDeleteAll();
    looks_.clear();
    base_id_ = 0;
  }
  const uint32_t old_id = base_id_;
  base_id_ = base_id_ == 1 ? 2 : 1;
  const KittyPlacement placement{0, 0, kBaseLayer, 0};
  out += MoveTo(0, 0);
  out += KittyTransmit(EncodePalettePng(shown_->data(), kFrameWidth, whole, scale_), base_id_, &placement);
  out += KittyDeleteLayer(kCellLayer);
  if (old_id != 0) out += KittyDeleteImage(old_id);
  std::fill(placed_.begin(), placed_.end(), 0);
  *base_ = *shown_;
  return out;
}

std::vector<GraphicsScreen::Rectangle> GraphicsScreen::ChangedRectangles(
    const std::vector<bool>& changed) const {
  // The terminal cells that the changed cells' dots fall in.
  std::vector<bool> marked(static_cast<size_t>(picture_columns_ * picture_rows_));
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      if (!changed[static_cast<size_t>(row * kScreenColumns + column)]) continue;
      const int first_column = column * kCellWidth * scale_ / cell_.width;
      const int last_column = ((column + 1) * kCellWidth * scale_ - 1) / cell_.width;
      const int first_row = row * cell_height_ * scale_ / cell_.height;
      const int last_row = ((row + 1) * cell_height_ * scale_ - 1) / cell_.height;
      for (int r = first_row; r <= last_row; ++r) {
        for (int c = first_column; c <= last_column; ++c)
          marked[static_cast<size_t>(r * picture_columns_ + c)] = true;
      }
    }
  }
  // Runs on each terminal row, short gaps bridged; then rectangles that
  // touch or overlap (gaps bridged the same way) become their bounding box,
  // so that a changed area is one image, not one a row.
  std::vector<Rectangle> rectangles;
  for (int row = 0; row < picture_rows_; ++row) {
    int column = 0;
    while (column < picture_columns_) {
      if (!marked[static_cast<size_t>(row * picture_columns_ + column)]) {
        ++column;
        continue;
      }
      int end = column + 1;
      for (int gap = 0; end + gap < picture_columns_ && gap <= kSixelGapCells;) {
        if (marked[static_cast<size_t>(row * picture_columns_ + end + gap)]) {
          end += gap + 1;
          gap = 0;
        } else {
          ++gap;
        }
      }
      rectangles.push_back({column, row, end - column, 1});
      column = end;
    }
  }
  auto touch = [](const Rectangle& a, const Rectangle& b) {
    return a.column <= b.column + b.columns + kSixelGapCells &&
           b.column <= a.column + a.columns + kSixelGapCells && a.row <= b.row + b.rows &&
           b.row <= a.row + a.rows;
  };
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rectangles.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rectangles.size() && !merged; ++j) {
        if (!touch(rectangles[i], rectangles[j])) continue;
        Rectangle& a = rectangles[i];
        const Rectangle& b = rectangles[j];
        const int right = std::max(a.column + a.columns, b.column + b.columns);
        const int bottom = std::max(a.row + a.rows, b.row + b.rows);
        a.column = std::min(a.column, b.column);
        a.row = std::min(a.row, b.row);
        a.columns = right - a.column;
        a.rows = bottom - a.row;
        rectangles.erase(rectangles.begin() + static_cast<long>(j));
        merged = true;
      }
    }
  }
  return rectangles;
}

bool GraphicsScreen::FromFirstRow(const std::vector<Rectangle>& rectangles, bool blink_only) const {
  if (!SixelLimits() || !blink_only || origin_row_ < 1 || rectangles.size() != 1) return false;
  const Rectangle& rectangle = rectangles.front();
  // Only one rectangle goes from the first row between whole pictures: the
  // image recycled is then always one a newer image covers.
  if (from_first_row_ && rectangle != first_row_rectangle_) return false;
  return (origin_row_ + rectangle.row + rectangle.rows) * cell_.height <= kSixelMaxDots;
}

std::string GraphicsScreen::SixelChanges(const std::vector<bool>& changed, bool blink_only) {
  const std::vector<Rectangle> rectangles = ChangedRectangles(changed);
  const bool first_row = FromFirstRow(rectangles, blink_only);
  long long area = 0;
  for (const Rectangle& rectangle : rectangles)
    area += static_cast<long long>(rectangle.columns) * rectangle.rows;
  const int count = static_cast<int>(rectangles.size());
  if ((SixelLimits() && count >= kSixelImageLimit) ||
      area * 2 > static_cast<long long>(picture_columns_) * picture_rows_) {
    Show(changed);
    return WholePicture();
  }
  // Past the terminal's image limit the whole picture goes first, as the
  // terminal shows it now (its bands kept from before, see Prepare), and the
  // changes over it.
  // Images from the first row take one between them.
  const int counted = first_row ? (from_first_row_ ? 0 : 1) : count;
  const bool whole = SixelLimits() && sixel_images_ + counted > kSixelImageLimit;
  std::string out = whole ? WholePicture() : std::string();
  sixel_images_ += counted;
  Show(changed);
  for (const Rectangle& rectangle : rectangles) {
    // The image starts on the rectangle's first terminal cell, which may
    // fall inside a scaled dot.
    const int x = rectangle.column * cell_.width;
    const int y = rectangle.row * cell_.height;
    const int right = std::min(kFrameWidth * scale_, (rectangle.column + rectangle.columns) * cell_.width);
    const int bottom = std::min(picture_height() * scale_, (rectangle.row + rectangle.rows) * cell_.height);
    const PictureRegion region{x / scale_, y / scale_, (right + scale_ - 1) / scale_ - x / scale_,
                               (bottom + scale_ - 1) / scale_ - y / scale_};
    // It ends on the rectangle's last cell too: where a terminal keeps a
    // picture a cell, a dot over the edge would take the next cell.
    const SixelOptions options{x % scale_,
                               y % scale_,
                               right - x,
                               bottom - y,
                               &held_registers_,
                               holes_ == SixelHoles::kBackground ? SixelHole(region, out) : -1,
                               first_row ? (origin_row_ + rectangle.row) * cell_.height : 0};
    out += MoveTo(rectangle.column, first_row ? -origin_row_ : rectangle.row);
    out += EncodeSixel(shown_->data(), kFrameWidth, region, scale_, options);
  }
  if (first_row) {
    from_first_row_ = true;
    first_row_rectangle_ = rectangles.front();
  }
  return out;
}

int GraphicsScreen::SixelHole(const PictureRegion& region, std::string& out) {
  std::array<int, 16> counts{};
  for (int y = region.y; y < region.y + region.height; ++y) {
    const uint32_t* row = shown_->data() + static_cast<size_t>(y) * kFrameWidth;
    for (int x = region.x; x < region.x + region.width; ++x)
      ++counts[static_cast<size_t>(PaletteIndexOf(row[x]))];
  }
  // mlterm shows a 24-bit background as the nearest of its 256 colours:
  // of the VGA colours only black and white are among them.
  const int hole = counts[kBlack] >= counts[kWhite] ? kBlack : kWhite;
  if (counts[static_cast<size_t>(hole)] == 0) return -1;
  if (hole != sixel_background_) {
    // The colour as the image's dots show it, from whole percents.
    const uint32_t rgb = VgaPaletteColour(hole);
    out += "\x1b[48;2";
    for (int shift : {16, 8, 0}) {
      out += ';';
      AppendNumber(out, (SixelPercent(static_cast<int>((rgb >> shift) & 0xFF)) * 255 + 50) / 100);
    }
    out += 'm';
    sixel_background_ = hole;
  }
  return hole;
}

uint32_t GraphicsScreen::KittyLookId(int column, int row, std::string& out) {
  const std::string look = LookOf(*shown_, column, row, cell_height_);
  const auto found = looks_.find(look);
  if (found != looks_.end()) return found->second;
  const uint32_t id = kFirstLookId + next_look_id_++;
  const PictureRegion cell{column * kCellWidth, row * cell_height_, kCellWidth, cell_height_};
  out += KittyTransmit(EncodePalettePng(shown_->data(), kFrameWidth, cell, scale_), id, nullptr);
  looks_.emplace(look, id);
  return id;
}

std::string GraphicsScreen::KittyChanges(const std::vector<bool>& changed) {
  if (std::count(changed.begin(), changed.end(), true) > kKittyMaxChangedCells ||
      looks_.size() > kKittyMaxLooks) {
    return WholePicture();
  }
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const auto index = static_cast<size_t>(row * kScreenColumns + column);
      if (!changed[index]) continue;
      const int placement_id = static_cast<int>(index) + 1;
      if (SameCell(*shown_, *base_, column, row, cell_height_)) {
        if (placed_[index] != 0) out += KittyDeletePlacement(placed_[index], placement_id);
        placed_[index] = 0;
        continue;
      }
      const uint32_t id = KittyLookId(column, row, out);
      if (placed_[index] != 0) out += KittyDeletePlacement(placed_[index], placement_id);
      const int x = column * kCellWidth * scale_;
      const int y = row * cell_height_ * scale_;
      out += MoveTo(x / cell_.width, y / cell_.height);
      out += KittyPlace(id, {x % cell_.width, y % cell_.height, kCellLayer, placement_id});
      placed_[index] = id;
    }
  }
  return out;
}

}  // namespace platform
