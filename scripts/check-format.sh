#!/usr/bin/env bash
# Fails when any C or C++ file git tracks differs from the root .clang-format style.
# `scripts/check-format.sh --fix` rewrites them in place instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mode=(--dry-run -Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)
git ls-files -z '*.h' '*.hpp' '*.c' '*.cpp' '*.inl' | xargs -0 -r clang-format --style=file "${mode[@]}"
