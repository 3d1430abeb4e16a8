#!/usr/bin/env bash
# Sources each program's bash completion and checks what it offers for a word, in a folder that
# holds both folders and files: pellix2 offers folders only, pellscan nothing but its options,
# pelltext its commands, then each command's options, then files and folders, a name with a
# blank as one name whether typed with a backslash or after a quote.
# The cases run in a plain bash, and again with bash-completion's own functions loaded when
# that package is installed, as in an interactive shell of a Debian user.
set -u
completions=$(cd "$1" && pwd) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir verses versions 'verse notes' verses/inner
touch verse.txt versions.DAT PELLTEXT.DAT

failures=0
# program | words after the program name, separated by blanks | expected offers, one a line
check() {
  local program=$1 words=$2 expected=$3 actual
  # The completion must load and register itself for the program, or the case fails.
  actual=$(bash --norc --noprofile -c '
    [[ -z $4 ]] || source "$4" || { echo "cannot load $4"; exit; }
    source "$1/$2" && complete -p "$2" >/dev/null || { echo "no completion for $2"; exit; }
    # Words as bash hands them over: split at blanks, a blank after a backslash kept, raw.
    rest=(); words=$3
    while [[ $words =~ ^\ *((\\.|\"[^\"]*\"?|[^\ \\\"])+) ]]; do
      rest+=("${BASH_REMATCH[1]}"); words=${words:${#BASH_REMATCH[0]}}
    done
    COMP_WORDS=("$2" "${rest[@]}")
    [[ $3 == *" " || -z $3 ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    "_$2" "$2" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completions" "$program" "$words" "$preload" | sed '/^$/d')
  if [[ "$actual" != "$expected" ]]; then
    printf 'FAIL%s: %s %s\n  expected: %s\n  offered:  %s\n' "${preload:+ (with $preload)}" "$program" "'$words'" \
      "${expected//$'\n'/ | }" "${actual//$'\n'/ | }"
    failures=$((failures + 1))
  fi
}

cases() {
  check pellix2 "ver" $'verse notes\nverses\nversions'
  check pellix2 "verses" $'verses'
  check pellix2 "verses/" $'verses/inner'
  check pellix2 "" $'verse notes\nverses\nversions'
  check pellix2 "PELL" ""
  check pellix2 "--h" "--help"
  check pellix2 "-" $'--help\n--version'
  check pellix2 "verses --" ""
  check pellscan "" ""
  check pellscan "ver" ""
  check pellscan "PELL" ""
  check pellscan "--v" "--version"
  check pelltext "ch" "check"
  check pelltext "-" $'--help\n--version\n-V\n-h'
  check pelltext "fix --d" "--dry-run"
  check pelltext "check PELL" "PELLTEXT.DAT"
  check pelltext "add --ref " ""
  check pelltext "show --at=" ""
  check pelltext "show -a 07:30 --" $'--at\n--help\n--version'
  # Every option of each command, as pelltext --help lists them.
  check pelltext "check -" $'--help\n--version\n-V\n-h'
  check pelltext "fix -" $'--dry-run\n--help\n--version\n-V\n-h\n-n'
  check pelltext "add -" $'--help\n--no-wrap\n--ref\n--version\n-V\n-W\n-h\n-r'
  check pelltext "list -" $'--help\n--version\n-V\n-h'
  check pelltext "show -" $'--at\n--help\n--version\n-V\n-a\n-h'
  check pelltext "add --ref Psalm -" $'--help\n--no-wrap\n--ref\n--version\n-V\n-W\n-h\n-r'
  # A name with a blank is one name; after an option's value the command is still known.
  check pelltext "check verse\\ n" "verse notes"
  check pelltext 'check "verse n' "verse notes"
  check pelltext "add -r John ver" $'verse notes\nverse.txt\nverses\nversions\nversions.DAT'
}

preload=''
cases
preload=/usr/share/bash-completion/bash_completion
[[ -f $preload ]] && cases

[[ $failures -eq 0 ]] || exit 1
echo "all completion cases passed"
