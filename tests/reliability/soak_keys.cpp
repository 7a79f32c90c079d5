#include "tests/reliability/soak_keys.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

namespace reliability {
namespace {

using platform::Character;
using platform::Extended;
using platform::KeyPress;
namespace key = platform::key;

constexpr uint8_t kEnter = 13, kEsc = 27, kTab = 9, kBackspace = 8, kInfoBox = 127, kHelp = key::kF1;
// The go-to entry's longest, and the glyphs of the soak's native font.
constexpr size_t kEntryWidth = 5;
constexpr int kFontGlyphs = 256;
constexpr int kSampleLines = 10, kLineCapacity = 126;

using Rng = std::mt19937;

int Uniform(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

// A key drawn from the choices, each with its weight.
struct Choice {
  int weight;
  std::function<KeyPress(Rng&)> make;
};
using Table = std::vector<Choice>;

KeyPress Draw(const Table& table, Rng& rng) {
  int total = 0;
  for (const Choice& choice : table) total += choice.weight;
  int pick = Uniform(rng, 0, total - 1);
  for (const Choice& choice : table) {
    if (pick < choice.weight) return choice.make(rng);
    pick -= choice.weight;
  }
  return table.back().make(rng);
}

Choice Fixed(int weight, KeyPress key) {
  return {weight, [key](Rng&) { return key; }};
}

Choice OneOf(int weight, std::vector<KeyPress> keys) {
  return {weight, [keys](Rng& rng) {
            return keys[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(keys.size()) - 1))];
          }};
}

Choice AnyCharacter(int weight, int low, int high) {
  return {weight, [low, high](Rng& rng) { return Character(static_cast<uint8_t>(Uniform(rng, low, high))); }};
}

Choice AnyExtended(int weight) {
  return {weight, [](Rng& rng) { return Extended(static_cast<uint8_t>(Uniform(rng, 1, 255))); }};
}

const std::vector<KeyPress> kArrows = {Extended(key::kUp), Extended(key::kDown), Extended(key::kLeft),
                                       Extended(key::kRight)};
const KeyPress kNul = Character(0);  // a lone 0: the next key's first byte becomes its code

// The character table: moving, colour keys, the screens it opens, saves, and
// anything else a keyboard gives.
const Table kTableKeys = {
    OneOf(24, kArrows),
    OneOf(8, {Character('8'), Character('2'), Character('6'), Character('4')}),
    OneOf(4, {Character('P'), Character('H'), Character('M'), Character('K')}),
    Fixed(5, Character(kEnter)),
    OneOf(4, {Character('*'), Character('*'), Extended(key::kF2), Character('<')}),
    Fixed(2, Character(kTab)),
    OneOf(2, {Character(kInfoBox), Extended(key::kAlt8)}),
    AnyCharacter(10, 32, 255),
    AnyCharacter(3, 1, 31),
    AnyExtended(5),
    Fixed(1, kNul),
};

const Table kGlyphEditorKeys = {
    OneOf(20, kArrows),
    OneOf(24, {Character(' '), Character('+'), Character('-')}),
    OneOf(4, {Extended(key::kDel), Extended(key::kIns), Character('S'), Character('R')}),
    Fixed(3, Character(kTab)),
    OneOf(8, {Extended(key::kHome), Extended(key::kEnd), Extended(key::kPgUp), Extended(key::kPgDn)}),
    OneOf(4,
          {Character('G'), Character('O'), Character('I'), Character('Q'), Character('P'), Character('H')}),
    AnyCharacter(8, 32, 255),
    AnyCharacter(2, 1, 31),
    AnyExtended(4),
    Fixed(3, Character(kEnter)),
    Fixed(2, Character(kEsc)),
    Fixed(1, kNul),
};

const Table kSampleTextKeys = {
    AnyCharacter(60, 32, 255),
    Fixed(6, Character(kBackspace)),
    Fixed(3, Character(kEsc)),
    Fixed(8, Character(kEnter)),
    AnyExtended(4),
    AnyCharacter(2, 1, 31),
    Fixed(1, kNul),
};

const Table kInfoBoxKeys = {
    AnyCharacter(5, 1, 255),
    AnyExtended(3),
    Fixed(1, Character(kEsc)),
};

// The go-to entry: marks, digits, editing, and anything else.
const Table kGoToKeys = {
    OneOf(6, {Character('#'), Character('$')}),
    AnyCharacter(20, '0', '9'),
    OneOf(6, {Character('A'), Character('F'), Character('a'), Character('f')}),
    OneOf(6, {Character(kBackspace), Character(kInfoBox)}),
    Fixed(5, Character(kEnter)),
    Fixed(2, Character(kEsc)),
    AnyCharacter(4, 1, 255),
    AnyExtended(2),
};

bool IsDigitOf(char mark, uint8_t byte) {
  const bool decimal = byte >= '0' && byte <= '9';
  if (mark == '#') return decimal;
  return mark == '$' && (decimal || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f'));
}

// Whether Enter on the entry goes to a glyph and ends it: a single
// character always; a mark and digits when they give a glyph of the font.
bool EntryEnds(const std::string& entry) {
  if (entry.size() <= 1) return true;
  const long code = std::strtol(entry.c_str() + 1, nullptr, entry[0] == '#' ? 10 : 16);
  return code < kFontGlyphs;
}

// The closing dialogue's menus and the comment editor.
const Table kDialogueKeys = {
    OneOf(20, {Extended(key::kUp), Extended(key::kDown)}),
    Fixed(15, Character(kEnter)),
    Fixed(8, Character(kEsc)),
    Fixed(3, Extended(key::kF1)),
    AnyCharacter(30, 28, 255),
    OneOf(16, {Extended(key::kIns), Extended(key::kDel), Extended(key::kHome), Extended(key::kEnd),
               Extended(key::kLeft), Extended(key::kRight), Extended(key::kUp), Extended(key::kDown)}),
    Fixed(4, Character(kBackspace)),
    AnyExtended(4),
};

const Table& KeysFor(Screen screen) {
  switch (screen) {
    case Screen::kGlyphEditor: return kGlyphEditorKeys;
    case Screen::kSampleText: return kSampleTextKeys;
    case Screen::kInfoBox:
    case Screen::kHelp: return kInfoBoxKeys;
    case Screen::kGoTo: return kGoToKeys;
    case Screen::kClosingDialogue: return kDialogueKeys;
    case Screen::kTable: break;
  }
  return kTableKeys;
}

// The keys that bring each screen back to the table and then leave it.
KeyPress KeyTowardsTheDialogue(Screen screen, int& sample_step) {
  switch (screen) {
    case Screen::kSampleText:
      return Character(sample_step++ % 2 == 0 ? kEsc : kEnter);  // empty the line, end it
    case Screen::kInfoBox: return Character(' ');
    default: return Character(kEsc);
  }
}

const std::vector<std::vector<std::string>> kCommandLines = {
    {"FONT.FNT"}, {"FONT.FNT", "/E"}, {"FONT.FNT", "/N"}, {"FONT.FNT", "/S", "/E"}, {"FONT.FNT", "/D"},
};

}  // namespace

void EditorKeyModel::Feed(KeyPress key) {
  Byte(key.ascii);
  if (key.ascii == 0 && key.scan != 0) Byte(key.scan);
}

void EditorKeyModel::Byte(uint8_t byte) {
  if (screen_ == Screen::kClosingDialogue) return;
  if (screen_ == Screen::kSampleText) {
    if (skip_next_) {
      skip_next_ = false;
    } else if (byte == 0) {
      skip_next_ = true;
    } else if (byte == kEnter) {
      if (sample_length_ == 0 || sample_line_ == kSampleLines) {
        screen_ = Screen::kTable;
      } else {
        ++sample_line_;
        sample_length_ = 0;
      }
    } else if (byte == kBackspace) {
      sample_length_ = std::max(0, sample_length_ - 1);
    } else if (byte == kEsc) {
      sample_length_ = 0;
    } else if (byte >= 32) {
      sample_length_ = std::min(kLineCapacity, sample_length_ + 1);
    }
    return;
  }
  // The other screens read a key as one byte, or a 0 and a second byte.
  if (!code_follows_ && byte == 0) {
    code_follows_ = true;
    return;
  }
  const bool extended = code_follows_;
  code_follows_ = false;
  if (screen_ == Screen::kGoTo) {
    GoToKey(byte, extended);
  } else {
    Command(byte);
  }
}

// The entry passes over extended keys; a terminal's Backspace (DEL) edits.
void EditorKeyModel::GoToKey(uint8_t byte, bool extended) {
  if (extended) return;
  if (byte == kEsc || (byte == kEnter && EntryEnds(entry_))) {
    screen_ = Screen::kTable;
  } else if (byte == kBackspace || byte == kInfoBox) {
    if (!entry_.empty()) entry_.pop_back();
  } else if (byte != kEnter &&
             (entry_.empty() || (entry_.size() < kEntryWidth && IsDigitOf(entry_[0], byte)))) {
    entry_.push_back(static_cast<char>(byte));
  }
}

void EditorKeyModel::Command(uint8_t code) {
  switch (screen_) {
    case Screen::kTable:
      if (code == kEsc) screen_ = Screen::kClosingDialogue;
      if (code == kEnter) screen_ = Screen::kGlyphEditor;
      if (code == kInfoBox) screen_ = Screen::kInfoBox;
      if (code == kHelp) {
        help_over_ = Screen::kTable;
        screen_ = Screen::kHelp;
      }
      if (code == 'G' || code == 'g') {
        screen_ = Screen::kGoTo;
        entry_.clear();
      }
      if (code == kTab) {
        screen_ = Screen::kSampleText;
        sample_line_ = 1;
        sample_length_ = 0;
      }
      break;
    case Screen::kGlyphEditor:
      if (code == kEnter || code == kEsc) screen_ = Screen::kTable;
      if (code == kHelp) {
        help_over_ = Screen::kGlyphEditor;
        screen_ = Screen::kHelp;
      }
      break;
    case Screen::kInfoBox: screen_ = Screen::kTable; break;
    case Screen::kHelp: screen_ = help_over_; break;
    default: break;
  }
}

std::string ScriptOf(const std::vector<KeyPress>& keys) {
  std::string script;
  for (const KeyPress& key : keys) {
    script += key.ascii == 0 && key.scan != 0 ? "<#0," + std::to_string(key.scan) + ">"
                                              : "<#" + std::to_string(key.ascii) + ">";
  }
  return script;
}

SoakRun MakeSoakRun(uint32_t seed, int min_keys, int max_keys) {
  Rng rng(seed);
  SoakRun run;
  run.args = kCommandLines[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(kCommandLines.size()) - 1))];
  run.fresh_file = Uniform(rng, 0, 9) == 0;
  run.answers_dialogue = Uniform(rng, 0, 9) < 6;

  std::vector<KeyPress> keys;
  EditorKeyModel model;
  const int body = Uniform(rng, min_keys, max_keys);
  while (static_cast<int>(keys.size()) < body) {
    const Screen before = model.At();
    EditorKeyModel next = model;
    const KeyPress key = Draw(KeysFor(before), rng);
    next.Feed(key);
    if (next.At() == Screen::kClosingDialogue) continue;  // the body never leaves the table
    if (next.At() != before) ++run.entered[static_cast<size_t>(next.At())];
    model = next;
    keys.push_back(key);
  }
  if (run.answers_dialogue) {
    int sample_step = 0;
    while (model.At() != Screen::kClosingDialogue) {
      const KeyPress key = KeyTowardsTheDialogue(model.At(), sample_step);
      model.Feed(key);
      keys.push_back(key);
    }
    ++run.entered[static_cast<size_t>(Screen::kClosingDialogue)];
  }
  run.read_keys = static_cast<int>(keys.size());
  if (run.answers_dialogue) {
    const int tail = Uniform(rng, 20, 300);
    for (int i = 0; i < tail; ++i) keys.push_back(Draw(kDialogueKeys, rng));
  }
  run.script = ScriptOf(keys);
  return run;
}

}  // namespace reliability
