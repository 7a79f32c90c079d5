#include "toolkit/exit_diagnostics.h"

#include <string_view>

#include "adapter/cursor_colours.h"
#include "adapter/text_console.h"
#include "platform/codepage/cp866.h"
#include "platform/dos/program.h"
#include "toolkit/toolkit_settings.h"

namespace toolkit {

bool QuietExit = false;

namespace {

using adapter::SetColours;
using adapter::WriteLine;
using adapter::WriteText;
using namespace adapter::colour;

// The maker's support line that the long report names; short enough for its
// sentence to stay on one screen row.
constexpr std::string_view kSupportText = "Saint-Lunel, +7 (812) 555-0142";

struct ErrorMessage {
  int code;
  std::string_view text;
  bool only_with_debug;  // otherwise the long report
};

constexpr ErrorMessage kMessages[] = {
    {2, "File not found.", false},
    {3, "Path not found.", false},
    {4, "Please,close some files or check up \"FILES=\" in Your CCONFIG.SYS", false},
    {100, "Disk read error. Reading after EOF", true},
    {150, "Disk is write - protected.", false},
    {162, "Hardware failure on I/O device. Check your net(if you have) or hardware.", false},
    {202, "Stack overflow.", false},
    {255, "Why did You press Escape button ?", false},
};

const ErrorMessage* MessageFor(int code) {
  for (const ErrorMessage& message : kMessages)
    if (message.code == code) return &message;
  return nullptr;
}

void LongReport(int code) {
  SetColours(kYellow, kRed, kRed);
  WriteLine("Abnormal termination... ");
  WriteLine("Contact Quorvantel Software for help.");
  WriteLine();
  WriteText("Call ");
  WriteText(kSupportText);
  WriteLine(",call & tell: \"Is this Quorvantel?");
  WriteText("An error occured in program. An error number is ");
  adapter::WriteNumber(code);
  WriteLine(". I need assistance.\"");
  WriteLine("We will help You immediately after receiving your call !!!");
}

// The words for a code: with DEBUG=ON every listed message; otherwise the
// messages that are not kept for debugging, and the long report for the rest.
void Explain(int code) {
  const ErrorMessage* message = MessageFor(code);
  if (platform::GetEnvironment("DEBUG") == "ON") {
    if (message != nullptr) WriteText(message->text);
  } else if (message != nullptr && !message->only_with_debug) {
    WriteText(message->text);
  } else {
    LongReport(code);
  }
}

// A run-time error also gets a line of its own that says what failed, even
// when the program asked for quiet, so that no failure goes unexplained. It
// stands on a row of its own across the whole screen, whatever window the
// program had confined its output to.
void RunErrorLine(int code) {
  const platform::RunErrorReport& report = platform::LastRunError();
  if (!report.is_run_error) return;
  adapter::ReleaseWindow();
  if (adapter::WhereX() != 1) WriteLine();
  adapter::ClrEol();
  WriteText("Runtime error ");
  adapter::WriteNumber(code);
  WriteText(": ");
  WriteText(report.what);
  if (!report.file.empty()) {
    WriteText(" ");
    // The name is a path as typed, in UTF-8; the screen shows code page 866,
    // every byte as its glyph.
    adapter::WriteGlyphs(platform::Utf8ToCp866(report.file));
  }
  WriteLine();
}

}  // namespace

void ExitDiagnostics() {
  const int code = platform::ExitCode();
  adapter::NoSound();
  if (code == 0) {
    SetColours(kLightGray, kBlack, kBlack);
    WriteLine();
    return;
  }
  WriteLine();
  SetColours(kWhite, kBlack, kBlack);
  if (!QuietExit) WriteText("Quorvantel Software diagnose: ");
  SetColours(kYellow + kBlink, kRed, kBlack);
  if (!QuietExit) Explain(code);
  WriteLine();
  RunErrorLine(code);
}

void ToolkitStart() {
  ResetToolkitSettings();
  QuietExit = false;
  platform::SetExitAction(ExitDiagnostics);
}

}  // namespace toolkit
