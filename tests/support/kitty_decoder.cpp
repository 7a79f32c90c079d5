#include "tests/support/kitty_decoder.h"

#include <algorithm>

#include "tests/support/pixel_terminal.h"

namespace testing_support {
namespace {

std::map<char, std::string> Keys(std::string_view text) {
  std::map<char, std::string> keys;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(at, end - at);
    if (pair.size() >= 2 && pair[1] == '=') keys[pair[0]] = std::string(pair.substr(2));
    at = end + 1;
  }
  return keys;
}

int Number(const std::map<char, std::string>& keys, char key, int otherwise = 0) {
  const auto found = keys.find(key);
  return found == keys.end() ? otherwise : std::stoi(found->second);
}

std::string Key(const std::map<char, std::string>& keys, char key) {
  const auto found = keys.find(key);
  return found == keys.end() ? std::string() : found->second;
}

bool Base64Decode(std::string_view text, std::string& out) {
  int bits = 0;
  uint32_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z')
      digit = c - 'A';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      digit = c - '0' + 52;
    else if (c == '+')
      digit = 62;
    else if (c == '/')
      digit = 63;
    else if (c == '=')
      break;
    else
      return false;
    value = value << 6 | static_cast<uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace

std::string KittyDecoder::Command(std::string_view body, int x, int y) {
  ++commands_;
  const size_t semicolon = body.find(';');
  const std::map<char, std::string> keys = Keys(body.substr(0, semicolon));
  const std::string_view payload =
      semicolon == std::string_view::npos ? std::string_view() : body.substr(semicolon + 1);
  if (!chunked_keys_.empty()) {
    // A following chunk: only m (and q) may come with it.
    chunked_data_ += payload;
    if (Number(keys, 'm') == 1) return {};
    std::map<char, std::string> first;
    first.swap(chunked_keys_);
    const std::string data = std::move(chunked_data_);
    chunked_data_.clear();
    return Transmit(first, data);
  }
  const std::string action = keys.count('a') != 0 ? Key(keys, 'a') : "t";
  if (action == "t" || action == "T") {
    if (Number(keys, 'm') == 1) {
      chunked_keys_ = keys;
      chunked_data_ = std::string(payload);
      chunk_x_ = x;
      chunk_y_ = y;
      return {};
    }
    chunk_x_ = x;
    chunk_y_ = y;
    return Transmit(keys, payload);
  }
  if (action == "p") {
    if (images_.count(static_cast<uint32_t>(Number(keys, 'i'))) == 0)
      return "a placement of an image never sent";
    Place(keys, x, y);
    return {};
  }
  if (action == "d") return Delete(keys);
  if (action == "q") return {};
  return "an action this decoder does not read: " + action;
}

std::string KittyDecoder::Transmit(const std::map<char, std::string>& keys, std::string_view payload) {
  if (Number(keys, 'f') != 100) return "only PNG data is read";
  std::string png;
  if (!Base64Decode(payload, png)) return "bad base64";
  const Picture picture = ReadPngBytes(png);
  if (picture.pixels.empty()) return "bad PNG";
  const auto id = static_cast<uint32_t>(Number(keys, 'i'));
  if (id == 0) return "an image without an id";
  // Sending an image again under its id drops the placements it had.
  std::erase_if(placements_, [&](const Placement& placement) { return placement.image == id; });
  images_[id] = {picture.width, picture.height, picture.pixels};
  if (Key(keys, 'a') == "T") Place(keys, chunk_x_, chunk_y_);
  return {};
}

void KittyDecoder::Place(const std::map<char, std::string>& keys, int x, int y) {
  const auto id = static_cast<uint32_t>(Number(keys, 'i'));
  const int placement_id = Number(keys, 'p');
  if (placement_id != 0) {
    std::erase_if(placements_, [&](const Placement& placement) {
      return placement.image == id && placement.placement == placement_id;
    });
  }
  placements_.push_back(
      {id, placement_id, x + Number(keys, 'X'), y + Number(keys, 'Y'), Number(keys, 'z'), order_++});
}

std::string KittyDecoder::Delete(const std::map<char, std::string>& keys) {
  const std::string what = keys.count('d') != 0 ? Key(keys, 'd') : "a";
  const auto id = static_cast<uint32_t>(Number(keys, 'i'));
  if (what == "a" || what == "A") {
    placements_.clear();
    if (what == "A") images_.clear();
  } else if (what == "i" || what == "I") {
    const int placement_id = Number(keys, 'p');
    std::erase_if(placements_, [&](const Placement& placement) {
      return placement.image == id && (placement_id == 0 || placement.placement == placement_id);
    });
    if (what == "I") images_.erase(id);
  } else if (what == "z" || what == "Z") {
    const int layer = Number(keys, 'z');
    std::erase_if(placements_, [&](const Placement& placement) { return placement.layer == layer; });
  } else {
    return "a deletion this decoder does not read: " + what;
  }
  return {};
}

void KittyDecoder::Paint(std::vector<uint32_t>& canvas, int width, int height) const {
  std::vector<const Placement*> order;
  for (const Placement& placement : placements_) order.push_back(&placement);
  std::stable_sort(order.begin(), order.end(), [](const Placement* a, const Placement* b) {
    return a->layer != b->layer ? a->layer < b->layer : a->order < b->order;
  });
  for (const Placement* placement : order) {
    const Image& image = images_.at(placement->image);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const int px = placement->x + x;
        const int py = placement->y + y;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        canvas[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)] =
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
      }
    }
  }
}

}  // namespace testing_support
