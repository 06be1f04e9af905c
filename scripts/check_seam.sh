#!/usr/bin/env bash
# The platform seam: only compat/ and host/ know that they are not on
# Windows; production code elsewhere speaks Win32 and the C++ standard
# library. Prints every line that breaks this as "file:line: text" and exits
# 1 when there is one (0 when there is none).
#
# Production code: every .h, .c, .cc and .cpp file of the tree except
#   - the folders compat/, host/, bench/ and fuzz/, and every folder named
#     testing/;
#   - tests and their helpers: names ending in _test.cpp, names containing
#     "_test_" (x_test_fixture.h, x_test_support.h, x_test_util.h, ...), and
#     names ending in _fake.h, _fake.cpp, _stub.h or _oracle.h.
# Refused there (text after // is not read, nor lines that start a block
# comment or continue one with "* "):
#   - an include of a POSIX or Linux header: <unistd.h>, <dlfcn.h>,
#     <pthread.h>, <fcntl.h>, <poll.h>, <netdb.h>, <ifaddrs.h>, <spawn.h>,
#     <strings.h>, <dirent.h>, <iconv.h>, <sys/...>, <netinet/...>,
#     <arpa/...>, <net/...>, <linux/...>;
#   - an include of a header of any testing/ folder: compat/testing/ (how
#     tests and the host steer the stand-in) or a library's test support
#     (framework/testing/, devquery/testing/, ...);
#   - __attribute__;
#   - compat::System;
#   - fopen, std::ifstream, std::ofstream, std::fstream, std::filesystem;
#   - the std::chrono clocks steady_clock, system_clock and
#     high_resolution_clock.
set -euo pipefail
cd "$(dirname "$0")/.."

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
patterns=(
  "${include}<(unistd|dlfcn|pthread|fcntl|poll|netdb|ifaddrs|spawn|strings|dirent|iconv)\.h>"
  "${include}<(sys|netinet|arpa|net|linux)/"
  "${include}\"([^\"]*/)?testing/"
  '__attribute__'
  'compat::System\b'
  '\bfopen[[:space:]]*\('
  'std::(i|o)?fstream\b'
  'std::filesystem\b'
  '\b(steady|system|high_resolution)_clock\b'
)
pattern=$(IFS='|'; echo "${patterns[*]}")

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  all=$(git ls-files -co --exclude-standard -- '*.h' '*.c' '*.cc' '*.cpp')
else
  all=$(find . -path './build*' -prune -o -type f \( -name '*.h' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) \
        -print | sed 's|^\./||')
fi
mapfile -t files < <(printf '%s\n' "$all" | grep -vE \
  '^(compat|host|bench|fuzz)/|(^|/)testing/|_test\.cpp$|_test_[^/]*$|_fake\.(h|cpp)$|_stub\.h$|_oracle\.h$' || true)

found=0
if [ "${#files[@]}" -gt 0 ]; then
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    code=${text%%//*}
    [[ $code =~ ^[[:space:]]*(/\*|\*([[:space:]/]|$)) ]] && continue
    grep -qE "$pattern" <<<"$code" || continue
    printf '%s:%s: %s\n' "$file" "$line" "$(sed 's/^[[:space:]]*//' <<<"$text")"
    found=1
  done < <(grep -nHE "$pattern" -- "${files[@]}" || true)
fi

if [ "$found" = 1 ]; then
  echo "check_seam: the lines above reach past the platform seam (see scripts/check_seam.sh)" >&2
  exit 1
fi
