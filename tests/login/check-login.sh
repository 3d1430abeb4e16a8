#!/usr/bin/env bash
# Sources the login snippet as a user's ~/.profile does, in dash and in bash, and checks when it
# shows a verse: on a terminal that is the session's own, from the folder it should read, and
# silently everywhere else (no controlling terminal, no terminal at all, no pellix2, PELLIX_QUIET),
# leaving the calling shell as it was. Run as root it also logs a test user in with su -l.
# Arguments: the snippet's source and the built pellix2.
set -u
snippet_source=$1
pellix2_program=$2
command -v script >/dev/null || { echo "script (bsdutils) is needed"; exit 1; }

work=$(mktemp -d)
test_user=pellix-login-test
cleanup() {
  if [[ $(id -u) -eq 0 ]] && id "$test_user" >/dev/null 2>&1; then userdel -r "$test_user" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

# A verse file of one verse, so that what a run shows tells which file it read.
verse_file() { # folder text
  mkdir -p "$1"
  printf '%s\r\n' 'PELLIX VERSE FILE 1.0' NOCLS 14 1 "$2" @ >"$1/PELLTEXT.DAT"
}
mkdir -p "$work/bin" "$work/empty-bin"
cp "$pellix2_program" "$work/bin/pellix2"
verse_file "$work/share/pellix" 'Verse of the installed sample.'
verse_file "$work/home/.local/share/pellix" 'Verse of the dotted data folder.'
verse_file "$work/xdg/pellix" 'Verse of XDG_DATA_HOME.'
verse_file "$work/my verses.d/v;1" 'Verse of PELLIX_DIR.'
mkdir -p "$work/broken/PELLTEXT.DAT" "$work/nohome" "$work/cwd"

# The snippet as installed: one naming our pellix2, one naming a pellix2 that is not there.
sed -e "s|@PELLIX_BIN_DIR@|$work/bin|g" -e "s|@PELLIX_DATA_DIR@|$work/share/pellix|g" \
  "$snippet_source" >"$work/login.sh"
sed -e "s|@PELLIX_BIN_DIR@|$work/nowhere|g" -e "s|@PELLIX_DATA_DIR@|$work/share/pellix|g" \
  "$snippet_source" >"$work/login-elsewhere.sh"
chmod 644 "$work/login.sh" "$work/login-elsewhere.sh"
grep -q '@PELLIX_' "$work/login.sh" && { echo "a placeholder is left in the snippet"; exit 1; }

banner='PELLIX2 1.0 \[OS/2\] - Bible verse of the day'
failures=0
fail() { printf 'FAIL (%s): %s\n' "$shell" "$1"; failures=$((failures + 1)); }

# Runs a login-like script in $shell on a new pseudo-terminal (its controlling terminal), with a
# clean environment plus the settings given, and prints what the terminal showed.
on_terminal() { # script [VAR=value...]
  local script=$1
  shift
  (cd "$work/cwd" && env -i PATH=/usr/bin:/bin HOME="$work/home" TERM=dumb "$@" \
    script -qec "$shell -c '$script'" /dev/null </dev/null 2>&1 | tr -d '\r')
}
shows() { # case-name expected-text output
  grep -q "$banner" <<<"$3" && grep -q "$2" <<<"$3" || fail "$1: expected the banner and '$2', got: $3"
}
silent() { # case-name output expected-rest
  [[ "$2" == "$3" ]] || fail "$1: expected only '$3', got: $2"
}

cases() {
  local out
  out=$(on_terminal ". $work/login.sh; echo end")
  shows "dotted data folder on a terminal" 'Verse of the dotted data folder.' "$out"
  grep -q '^end$' <<<"$out" || fail "the caller goes on after the verse: $out"

  out=$(on_terminal ". $work/login.sh" XDG_DATA_HOME="$work/xdg")
  shows "XDG_DATA_HOME" 'Verse of XDG_DATA_HOME.' "$out"

  out=$(on_terminal ". $work/login.sh" PELLIX_DIR="$work/my verses.d/v;1")
  shows "PELLIX_DIR with blanks, dots and a semicolon" 'Verse of PELLIX_DIR.' "$out"

  out=$(on_terminal ". $work/login.sh" HOME="$work/nohome")
  shows "no verse file of the user's: the installed sample" 'Verse of the installed sample.' "$out"

  out=$(on_terminal ". $work/login.sh" PELLIX_QUIET=)
  shows "PELLIX_QUIET empty" 'Verse of the dotted data folder.' "$out"

  out=$(on_terminal ". $work/login.sh; echo end" PELLIX_QUIET=1)
  silent "PELLIX_QUIET=1" "$out" end

  # A descriptor on the terminal but no controlling terminal: su -l -c, runuser -l, cron.
  out=$(on_terminal "setsid -w $shell -c \". $work/login.sh; echo end\"")
  silent "setsid: no controlling terminal" "$out" end

  out=$(cd "$work/cwd" && env -i PATH=/usr/bin:/bin HOME="$work/home" TERM=dumb \
    "$shell" -c ". $work/login.sh; echo end" </dev/null 2>&1)
  silent "no terminal at all" "$out" end

  out=$(on_terminal ". $work/login-elsewhere.sh; echo end" PATH="$work/empty-bin:/usr/bin:/bin")
  silent "pellix2 neither installed beside the snippet nor on PATH" "$out" end
  out=$(on_terminal ". $work/login-elsewhere.sh" PATH="$work/bin:/usr/bin:/bin")
  shows "pellix2 found on PATH" 'Verse of the dotted data folder.' "$out"

  # A fault that ends in the run-time error report never waits for a key at login.
  out=$(on_terminal ". $work/login.sh; echo \"end \$?\"" PELLIX_DIR="$work/broken")
  grep -q 'Path/File access error' <<<"$out" || fail "a broken verse file: no report: $out"
  grep -q 'Hit any key' <<<"$out" && fail "a broken verse file waits for a key: $out"
  grep -q '^end 0$' <<<"$out" || fail "a broken verse file: the snippet does not return 0: $out"

  # The caller keeps its options, variables, positional parameters, directory and goes on under
  # set -eu even when pellix2 fails; noglob does not hide the user's verse file.
  out=$(on_terminal "set -euf; cd /; folder=mine; set -- a b; false || :;
    . $work/login.sh; echo \"status=\$? folder=\$folder pellix2=\${pellix2-unset} args=\$* pwd=\$PWD opts=\$-\"" \
    PELLIX_DIR="$work/broken")
  grep -q '^status=0 folder=mine pellix2=unset args=a b pwd=/ opts=[a-z]*e' <<<"$out" \
    || fail "the caller's shell changed: $out"
  out=$(on_terminal "set -f; . $work/login.sh")
  shows "noglob in the caller" 'Verse of the dotted data folder.' "$out"
}

for shell in dash bash; do
  command -v "$shell" >/dev/null || { echo "$shell is needed"; exit 1; }
  cases
done

# As root: a test user of its own, whose ~/.profile sources the snippet. su -l -c and runuser -l
# give the command the terminal's descriptors but no controlling terminal: silent. su --pty gives
# it a terminal of its own: the verse.
if [[ $(id -u) -eq 0 ]] && command -v useradd >/dev/null && command -v su >/dev/null; then
  shell=su
  id "$test_user" >/dev/null 2>&1 && userdel -r "$test_user" 2>/dev/null
  if useradd -m -s /bin/bash "$test_user"; then
    home=$(getent passwd "$test_user" | cut -d: -f6)
    verse_file "$home/.local/share/pellix" "Verse of $test_user."
    chown -R "$test_user:" "$home/.local"
    printf '. %s\n' "$work/login.sh" >>"$home/.profile"
    run_as_user() { # command...
      env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb script -qec "$*" /dev/null </dev/null 2>&1 | tr -d '\r'
    }
    out=$(run_as_user "su -l $test_user -c 'echo end'")
    silent "su -l USER -c" "$out" end
    if command -v runuser >/dev/null; then
      out=$(run_as_user "runuser -l $test_user -c 'echo end'")
      silent "runuser -l USER -c" "$out" end
    fi
    out=$(run_as_user "su --pty -l $test_user -c 'echo end'")
    shows "su --pty -l USER: a terminal of its own" "Verse of $test_user." "$out"
  else
    fail "cannot create the test user $test_user"
  fi
else
  echo "not root: the su -l cases are skipped"
fi

[[ $failures -eq 0 ]] || exit 1
echo "all login snippet cases passed"
