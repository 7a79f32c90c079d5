#pragma once
// Reads kitty graphics commands (the body of ESC _ G ... ESC backslash) and
// keeps the images sent and where they are placed: transmission of PNG data
// (f=100) in base64 chunks (m=1 ... m=0), with or without placement (a=t,
// a=T), placement (a=p) with placement ids, cell offsets (X, Y) and layers
// (z), and deletion (a=d with d=A, I, i, z). Placing an image id again under
// the same placement id moves it; sending an image again under an id drops its
// placements, as kitty does.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class KittyDecoder {
 public:
  // body: the command without ESC _ G and ESC backslash; x, y the pixel
  // position of the cursor's cell. An error text, empty when it was read.
  std::string Command(std::string_view body, int x, int y);

  // Paints the placements, lower layers first, onto a canvas.
  void Paint(std::vector<uint32_t>& canvas, int width, int height) const;

  int commands() const { return commands_; }
  size_t images() const { return images_.size(); }
  size_t placements() const { return placements_.size(); }

 private:
  struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
  };
  struct Placement {
    uint32_t image = 0;
    int placement = 0;
    int x = 0;
    int y = 0;
    int layer = 0;
    long order = 0;
  };

  std::string Transmit(const std::map<char, std::string>& keys, std::string_view payload);
  void Place(const std::map<char, std::string>& keys, int x, int y);
  std::string Delete(const std::map<char, std::string>& keys);

  std::map<uint32_t, Image> images_;
  std::vector<Placement> placements_;
  std::map<char, std::string> chunked_keys_;  // the first chunk's keys while m=1
  std::string chunked_data_;
  int chunk_x_ = 0;
  int chunk_y_ = 0;
  long order_ = 0;
  int commands_ = 0;
};

}  // namespace testing_support
