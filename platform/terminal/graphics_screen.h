#pragma once
// The adapter's screen as pixels in a terminal that shows images: the
// renderer's picture of 720 x FrameHeight dots (the one the window and
// screen.png show: 400 for 16-line cells, 350 for 14, 800 for 32), scaled by a
// whole number, placed on whole terminal cells, centred. The first frame sends
// the whole picture; after it only what changed, until the font's height
// changes and the picture is laid out and sent anew at its new size.
//
// Sixel (xterm -ti vt340, mlterm, foot, ...): the changed terminal cells as
// small images, one for the rectangle around each changed area. An image
// whose bottom is on the terminal's last row scrolls it (xterm 379, whatever
// DECSDM says), so the picture needs a row below it. xterm keeps 16 images and paints back only
// those when the window is exposed, so after 16 images since the last whole
// picture the whole picture is sent again, its unchanged bands of six dot
// rows from the bytes they had before, on a cleared screen: once its 16 are
// used, xterm 379 recycles the image whose top is highest (the oldest of
// equals), which would be the new picture while older images were kept.
// Where the picture stands below the terminal's first row, a blink (a
// frame that changes only the blink phases, as one image) is drawn from
// the first row, transparent above its cells: xterm then recycles the older
// of those images, which the newer cover, and never the others; they take
// one image of the 16 between them.
// Images stay at most 1000 x 1000 dots, xterm's limit: the scale is 1.
// Terminals that keep every image (mlterm, foot) have neither limit: the
// picture is never sent whole again for their sake, and it takes the largest
// whole scale that fits, as with kitty.
//
// Kitty: the whole picture is one image in layer 0; a changed cell gets an
// image of its own in layer 1 over it, sent once for each look (glyph,
// colours, cursor) and placed again by id wherever that look comes back. A
// cell that looks as the whole picture shows it again loses its placement.
// Nothing moves the cursor, so the last row may be used.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/display/renderer.h"
#include "platform/machine/vga.h"
#include "platform/terminal/picture_region.h"
#include "platform/terminal/sixel_encoder.h"

namespace platform {

enum class GraphicsProtocol : uint8_t { kNone, kSixel, kKitty };

// What takes the sixel pictures away: the screen cleared, and each image's
// own colour registers again (xterm's default).
inline constexpr std::string_view kSixelRemoval = "\x1b[0m\x1b[2J\x1b[?1070h";

// What a sixel terminal keeps of the images it was sent: xterm 16 (and it
// draws none larger than 1000 dots); mlterm and foot every one, of any size.
enum class SixelImages : uint8_t { kSixteen, kEvery };

// What a sixel terminal shows where an image leaves dots unset: what was
// there before (xterm), or, over every cell the image covers, the text
// background of the moment (mlterm, which keeps a picture a cell). There an
// image leaves the dots of black or white (whichever it has more of) unset,
// the background set to it: the colours a 256-colour terminal shows exactly.
enum class SixelHoles : uint8_t { kTransparent, kBackground };

// A terminal cell in pixels; 0 where the terminal did not say.
struct CellPixels {
  int width = 0;
  int height = 0;
};

class GraphicsScreen {
 public:
  explicit GraphicsScreen(GraphicsProtocol protocol, SixelImages kept = SixelImages::kSixteen,
                          SixelHoles holes = SixelHoles::kTransparent);

  // The terminal's size in cells and its cell in pixels. Forgets what the
  // terminal shows.
  void Resize(int columns, int rows, CellPixels cell);
  void Invalidate();
  // Takes the height of the adapter's font: a new one lays the picture out
  // for its cells (CellHeight) and sends it whole with the next frame. Frame
  // does it too; before Fits, the caller does.
  void Follow(const Vga& vga);
  // Whether the whole picture fits the terminal in this protocol.
  bool Fits() const;
  GraphicsProtocol protocol() const { return protocol_; }
  SixelImages sixel_images_kept() const { return kept_; }
  SixelHoles sixel_holes() const { return holes_; }
  int scale() const { return scale_; }
  // The picture's first terminal cell (0-based) and its size in cells.
  int origin_column() const { return origin_column_; }
  int origin_row() const { return origin_row_; }
  int picture_columns() const { return picture_columns_; }
  int picture_rows() const { return picture_rows_; }
  // Whether the cells go under the picture as text too: with kitty, whose
  // images cover the text, where the picture's cells are the terminal's, so
  // that no text shows beside it.
  bool TextUnderneath() const;

  // The bytes for one frame; empty when nothing changed. The text cursor
  // stays hidden: the picture draws the adapter's cursor.
  std::string Frame(const Vga& vga, bool blink_on, bool cursor_on);
  // Work for the frames to come, done while nothing is waiting (after a frame
  // is written): once a whole sixel picture may soon be needed, encodes what
  // it needs anew. Writes nothing.
  void Prepare();
  // What takes the images away again (the end, or text drawing instead).
  std::string Remove();

  // Whether the screen shows anything that blinks (text or the cursor).
  static bool Animates(const Vga& vga);

 private:
  struct Rectangle {
    int column = 0;  // terminal cells, from the picture's origin
    int row = 0;
    int columns = 0;
    int rows = 0;
    bool operator==(const Rectangle&) const = default;
  };

  // What the picture in shown_ was rendered from, to find the cells a new
  // state changes without rendering the rest.
  struct Rendered {
    std::array<Cell, kScreenColumns * kScreenRows> cells{};
    CharGenerator font{};
    uint8_t cursor_start = 0;
    uint8_t cursor_end = 0;
    uint8_t cursor_column = 0;
    uint8_t cursor_row = 0;
    bool blink_on = false;
    bool cursor_drawn = false;
  };

  void Layout();
  std::vector<bool> DirtyCells(const Vga& vga, bool blink_on, bool cursor_on) const;
  void Remember(const Vga& vga, bool blink_on, bool cursor_on);
  std::vector<bool> ChangedCells(const std::vector<bool>& dirty) const;
  void Show(const std::vector<bool>& changed);
  // Copies the changed cells of one row; whether there were any.
  bool CopyCells(const std::vector<bool>& changed, int row, const platform::Frame& from,
                 platform::Frame& to) const;
  std::string WholePicture();
  // Whether the state differs from what the picture was rendered from only
  // in the blink phases.
  bool BlinkOnly(const Vga& vga) const;
  std::string SixelChanges(const std::vector<bool>& changed, bool blink_only);
  // Whether a blink's image goes from the terminal's first row (see above).
  bool FromFirstRow(const std::vector<Rectangle>& rectangles, bool blink_only) const;
  std::string KittyChanges(const std::vector<bool>& changed);
  std::vector<Rectangle> ChangedRectangles(const std::vector<bool>& changed) const;
  std::string MoveTo(int column, int row) const;
  // Where the terminal shows its text background in an image's unset dots:
  // the region's colour left unset (-1 none), and the background set to it.
  int SixelHole(const PictureRegion& region, std::string& out);
  uint32_t KittyLookId(int column, int row, std::string& out);

  // The picture's height in dots, before scaling.
  int picture_height() const { return kScreenRows * cell_height_; }

  // Whether the terminal keeps only 16 sixel images of 1000 dots at most.
  bool SixelLimits() const { return protocol_ == GraphicsProtocol::kSixel && kept_ == SixelImages::kSixteen; }

  GraphicsProtocol protocol_;
  SixelImages kept_;
  SixelHoles holes_;
  uint8_t glyph_height_ = kGlyphHeight;  // the font's scan lines the layout is for
  int cell_height_ = kGlyphHeight;       // a text cell of the picture, in dots
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;
  CellPixels cell_;
  int scale_ = 1;
  int picture_columns_ = 0;
  int picture_rows_ = 0;
  int origin_column_ = 0;
  int origin_row_ = 0;
  bool valid_ = false;                      // shown_ is what the terminal shows
  std::unique_ptr<platform::Frame> next_;   // the changed rows, rendered
  std::unique_ptr<platform::Frame> shown_;  // what the terminal shows
  std::unique_ptr<Rendered> rendered_;
  std::unique_ptr<platform::Frame> base_;            // what the whole picture of kitty's layer 0 shows
  int sixel_images_ = 0;                             // sixel images sent since the last whole picture
  bool from_first_row_ = false;                      // a blink went from the first row since then
  Rectangle first_row_rectangle_;                    // the rectangle it showed
  SixelImageCache whole_sixel_;                      // the whole picture's bands, kept while their rows stay
  HeldRegisters held_registers_ = 0;                 // the sixel colour registers the terminal was given
  int sixel_background_ = -1;                        // the VGA colour of the text background set, -1 none
  uint32_t base_id_ = 0;                             // kitty: the whole picture's image
  std::unordered_map<std::string, uint32_t> looks_;  // kitty: a cell's dots to its image
  std::vector<uint32_t> placed_;                     // kitty: each cell's image in layer 1, 0 none
  uint32_t next_look_id_ = 0;
};

}  // namespace platform
