#!/usr/bin/env bash
# Sources meshtool's bash completion and completes command lines as bash
# would: each case is the words so far (the last one being completed) and the
# candidates bash must offer, sorted. Then, for each command that
# `meshtool --help` lists, the options that completion offers must be those
# of `meshtool COMMAND --help`. Usage: completion_test.sh COMPLETION MESHTOOL
set -uo pipefail
source "$1"
meshtool=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
[ "$(complete -p meshtool)" = "complete -F _meshtool meshtool" ] || { echo "meshtool has no completion"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch track.ptf tree.3do

failed=0
while IFS='|' read -r line expected; do
    read -r -a COMP_WORDS <<<"$line"
    # A line that ends in a space completes an empty word.
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _meshtool
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$expected" ]; then
        echo "'$line': expected '$expected', got '$got'"
        failed=1
    fi
done <<'CASES'
meshtool |--help --version check dump explain files fix help resave validate
meshtool --v|--version
meshtool ch|check
meshtool check --|--baseline --config --fail-on --format --help --ignore --jobs --json --names --no-config --output --select --show-config --validate
meshtool dump --|--help --json
meshtool explain --|--help --json
meshtool check --format |github json junit sarif text
meshtool check --format j|json junit
meshtool files --format |json text
meshtool files --|--format --help --names --needed
meshtool check --format = s|sarif
meshtool check --output j|json: junit:
meshtool check --output sarif : tra|track.ptf
meshtool check --baseline t|track.ptf tree.3do
meshtool check --config t|track.ptf tree.3do
meshtool check --jobs |
meshtool check --names |exact windows
meshtool check --fail-on |error never note warning
meshtool check --ignore |
meshtool check --json tra|track.ptf
meshtool validate t|track.ptf tree.3do
meshtool validate --|--format --help
meshtool validate --format |json text
meshtool help r|resave
meshtool fix --|--dry-run --help --names --shared
meshtool fix --names t|track.ptf tree.3do
CASES

# The options a command's help names: its Options lines and its usage line.
help_options() {
    local help
    help=$("$meshtool" "$@" --help) || return 1
    grep -oE '^  --[a-z-]+|^Usage:.*' <<<"$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ' | sed 's/ $//'
}
completed() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _meshtool
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
listing=$("$meshtool" --help)
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$listing" | grep -oE '^  [a-z]+' | sort | tr -d ' ' | tr '\n' ' ' | sed 's/ $//')
[ -n "$commands" ] || { echo "meshtool --help lists no commands"; failed=1; }
got=$(completed meshtool "" | tr ' ' '\n' | grep -v -- '^--' | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$commands" ] || { echo "commands: --help lists '$commands', completion offers '$got'"; failed=1; }
for command in $commands; do
    [ "$command" = help ] && continue
    expected=$(help_options "$command")
    got=$(completed meshtool "$command" --)
    [ "$got" = "$expected" ] || { echo "$command: --help names '$expected', completion offers '$got'"; failed=1; }
done
exit $failed
