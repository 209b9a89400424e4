// A program whose version block holds only ProductName and FileVersion. It
// also serves as a process to end: it waits until it is terminated.
#include <windows.h>

int main() {
  Sleep(INFINITE);
  return 0;
}
