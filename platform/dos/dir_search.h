#pragma once
// Directory search with an attribute mask and the wildcards * and ?, as the
// DOS find-first call.

#include <cstdint>
#include <string_view>

namespace platform {

namespace attribute {
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolumeLabel = 0x08, kDirectory = 0x10,
                  kArchive = 0x20;
// Every kind of entry: the mask the programs search with.
constexpr uint8_t kAnyEntry = kReadOnly | kHidden | kSystem | kVolumeLabel | kDirectory | kArchive;
}  // namespace attribute

// True when some entry matches the pattern under the attribute mask.
bool FindFirst(std::string_view pattern, uint8_t attribute_mask);

}  // namespace platform
