#pragma once
// The font and its comment as the programs hold them and as the native file
// stores them.

#include <array>
#include <cstdint>

#include "platform/dos/short_string.h"
#include "platform/machine/vga.h"

namespace fontfile {

// 256 glyphs of 16 bytes, top scan line first, bit 7 the leftmost pixel.
using FontImage = platform::GlyphTable;

constexpr int kCommentLines = 10;
constexpr int kCommentWidth = 70;
using CommentLine = platform::ShortString<kCommentWidth>;
using CommentBlock = std::array<CommentLine, kCommentLines>;
static_assert(sizeof(CommentLine) == 71 && sizeof(CommentBlock) == 710);

constexpr int kHeaderBytes = 48;
using FontFileHeader = std::array<uint8_t, kHeaderBytes>;

// The forms of a font file.
constexpr int64_t kFullFormBytes = 4854;
constexpr int64_t kShortFormBytes = 4144;
constexpr int64_t kOldFormBytes = 2096;
constexpr int64_t kDosFormBytes = 4096;
constexpr int64_t kCommentBytes = 710;
constexpr int kHalfFontBytes = 2048;

}  // namespace fontfile
