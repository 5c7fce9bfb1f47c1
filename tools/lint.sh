#!/usr/bin/env bash
# Formatting and static analysis. Fails on any clang-format difference in the project's C++ files,
# on any clang-tidy finding in src/, include/ (every public header, through a translation unit of
# its own) and tools/, and on any pyflakes finding in the project's Python.
#
#   tools/lint.sh            check
#   tools/lint.sh --fix      rewrite the files with clang-format first
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mapfile -t sources < <(git ls-files '*.h' '*.cpp')
if [[ "${1:-}" == "--fix" ]]; then
    clang-format -i "${sources[@]}"
fi
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

cmake --preset lint >/dev/null
cmake --build build-lint --target kgc_header_check >/dev/null
# The header checks that this build compiles (format.h needs a standard library with <format>).
mapfile -t units < <(git ls-files 'src/*.cpp' 'tools/*.cpp'
    grep -o '"file": *"[^"]*/header_check/[^"]*"' build-lint/compile_commands.json | sed 's/.*"\([^"]*\)"$/\1/')
echo "clang-tidy: ${#units[@]} translation units"
# A unit at a time on every core: xargs fails if any unit has a finding.
printf '%s\0' "${units[@]}" | xargs -0 -n 1 -P "$(nproc)" clang-tidy --quiet -p build-lint \
    2> >(grep -v "warnings generated" >&2)
mapfile -t scripts < <(git ls-files '*.py')
echo "pyflakes: ${#scripts[@]} files"
pyflakes3 "${scripts[@]}"
echo "lint: clean"
