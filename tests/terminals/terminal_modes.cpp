// A small program for the tests in real terminals: it asks the terminal it
// runs in for the modes a full-screen program changes (DECRQM: the alternate
// screen 1049, cursor keys 1, keypad 66, the cursor shown 25) and for the
// cursor colour (OSC 12), then for the device attributes, which every
// terminal answers last; it writes what came back on a line of standard
// error, so two runs can be compared.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kQuestions[] = "\x1b[?1049$p\x1b[?1$p\x1b[?66$p\x1b[?25$p\x1b]12;?\x07\x1b[c";

// Reads until the device attributes have answered (ESC [ ? ... c) or a
// second has passed without a byte.
std::string ReadAnswers() {
  std::string answers;
  char c = 0;
  while (true) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 1000) <= 0 || read(STDIN_FILENO, &c, 1) != 1) return answers;
    answers += c;
    const size_t last = answers.rfind("\x1b[?");
    if (c == 'c' && last != std::string::npos && answers.find('$', last) == std::string::npos) return answers;
  }
}

}  // namespace

int main() {
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 2;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // Only the answers to these questions are read.
  tcflush(STDIN_FILENO, TCIFLUSH);
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, kQuestions, sizeof kQuestions - 1);
  const std::string answers = ReadAnswers();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::fprintf(stderr, "%s\n", answers.c_str());
  return 0;
}
