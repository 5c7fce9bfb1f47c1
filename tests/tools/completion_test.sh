#!/usr/bin/env bash
# gfxcommon's bash completion, driven as bash drives it: each line is the words typed so far and the
# completions expected for the last one.
#
#   completion_test.sh COMPLETION_SCRIPT
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
failures=0
expect() {
    local expected=$1
    shift
    COMP_WORDS=(gfxcommon "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _gfxcommon
    local got="${COMPREPLY[*]}"
    if [[ $got != "$expected" ]]; then
        printf 'gfxcommon %s: expected "%s", got "%s"\n' "$*" "$expected" "$got"
        failures=$((failures + 1))
    fi
}
expect "decode" dec
expect "fields" f
expect "dataspace" decode data
expect "buffer-usage" fields --json buf
expect "color-mode color-transform" list color
expect "--field --format" annotate --f
expect "--no-config" annotate --no
expect "--hex" decode --h
expect "--json --json-lines" encode --json
expect "--json" types --j
expect "--json --json-lines --line-buffered --field --hex --format --no-config --help --version" --
expect "" encode transform FLIP
expect "" annotate --field usage
exit $((failures != 0))
