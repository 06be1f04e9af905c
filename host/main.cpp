// kphost: the program that plays the platform around the deliverables.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts("usage: kphost [command]");
    return 0;
  }
  return 0;
}
