#pragma once
// The length-prefixed string of the programs: one length byte followed by up to
// N single-byte characters (code page 866). It occupies exactly N + 1 bytes, so
// it can stand in file records as it is; a longer value keeps its first N
// characters. No operation allocates.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

template <int N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  static constexpr int kCapacity = N;

  uint8_t length = 0;
  std::array<char, N> chars{};

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { Assign(text); }  // NOLINT: implicit by design

  template <int M>
  constexpr ShortString(const ShortString<M>& other) {  // NOLINT
    Assign(other.View());
  }

  constexpr void Assign(std::string_view text) {
    length = static_cast<uint8_t>(std::min<size_t>(text.size(), N));
    std::copy_n(text.begin(), length, chars.begin());
  }

  constexpr void Append(std::string_view text) {
    const size_t room = static_cast<size_t>(N - Length());
    const size_t count = std::min(text.size(), room);
    std::copy_n(text.begin(), count, chars.begin() + Length());
    length = static_cast<uint8_t>(length + count);
  }

  constexpr void Append(char c) { Append(std::string_view(&c, 1)); }

  // The length byte as stored; a damaged record may claim more than N.
  constexpr int Length() const { return std::min<int>(length, N); }
  constexpr std::string_view View() const { return {chars.data(), static_cast<size_t>(Length())}; }
  constexpr char operator[](int index) const { return chars[static_cast<size_t>(index)]; }
  constexpr char& operator[](int index) { return chars[static_cast<size_t>(index)]; }
  constexpr bool Empty() const { return Length() == 0; }

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.View() == b.View();
  }
  friend constexpr bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }
};

// The strings of up to 255 characters that most operations take and give.
using String = ShortString<255>;

}  // namespace platform
