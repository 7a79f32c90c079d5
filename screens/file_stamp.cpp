#include "screens/file_stamp.h"

#include <string_view>

#include "adapter/text_console.h"

namespace screens {
namespace {

void WriteNumberThen(int value, std::string_view after) {
  adapter::WriteNumber(value);
  adapter::WriteText(after);
}

}  // namespace

void WriteFileStamp(const platform::DosDateTime& stamp) {
  WriteNumberThen(stamp.day, "/");
  WriteNumberThen(stamp.month, "/");
  WriteNumberThen(stamp.year, " at ");
  WriteNumberThen(stamp.hour, ":");
  WriteNumberThen(stamp.minute, ":");
  WriteNumberThen(stamp.second, ".");
}

}  // namespace screens
