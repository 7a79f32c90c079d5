#pragma once
// The font file's date and time as both the table screen and the closing
// heading show it: day/month/year at hour:minute:second, then a full stop,
// in decimal without leading zeros.

#include "platform/dos/dos_file.h"

namespace screens {

void WriteFileStamp(const platform::DosDateTime& stamp);

}  // namespace screens
