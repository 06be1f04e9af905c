/*
 * Computes the expected text in a python3 child process, passing plain text and key as hex
 * arguments so that no byte needs shell quoting.
 */
#include "framework/testing/scramble_oracle.h"

#include <cstdio>

namespace Kppf::testing {

std::string PythonScramble(const std::string& plain, const ScrambleKey& key) {
  char hexPlain[256] = {};
  // 120 bytes make 240 digits, which fit hexPlain with the terminator; bytes beyond that are
  // dropped.
  for (size_t i = 0; i < plain.size() && i < 120; ++i)
    std::snprintf(hexPlain + 2 * i, 3, "%02x", static_cast<unsigned char>(plain[i]));
  char command[512];
  std::snprintf(command, sizeof command,
                "python3 -c 'import base64,sys;k=bytes.fromhex(sys.argv[2]);p=bytes.fromhex(sys.argv[1]);"
                "print(base64.b64encode(bytes(b^k[i%%4] for i,b in enumerate(p))).decode())' '%s' "
                "%02x%02x%02x%02x 2>/dev/null",
                hexPlain, key[0], key[1], key[2], key[3]);
  FILE* pipe = popen(command, "r");
  if (pipe == nullptr) return {};
  std::string result;
  char chunk[128];
  while (std::fgets(chunk, sizeof chunk, pipe)) result += chunk;
  // A missing python3 shows up here as a nonzero shell status.
  if (pclose(pipe) != 0) return {};
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

}  // namespace Kppf::testing
