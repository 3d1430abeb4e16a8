# pellix login snippet: a verse of the day when a terminal session starts. Source it with one
# line from ~/.profile (login shells) or ~/.bashrc (every interactive bash):
#
#   [ -r @PELLIX_DATA_DIR@/login.sh ] && . @PELLIX_DATA_DIR@/login.sh
#
# It shows a verse only on a terminal that is the session's own, when pellix2 is installed and
# PELLIX_QUIET is unset or empty. The verse file is read from $PELLIX_DIR when that is set, else
# from ${XDG_DATA_HOME:-$HOME/.local/share}/pellix when a verse file is there, else the sample
# installed beside this snippet.
#
# Everything runs in a subshell, so the shell that sources this keeps its variables, its current
# directory and its options (set -e, set -u, noglob); the snippet always returns 0. POSIX sh.
(
  [ -z "${PELLIX_QUIET:-}" ] && [ -t 1 ] || exit 0
  # A terminal on the descriptors is not enough: su -l -c, runuser -l, setsid, cron and services
  # leave the process without a controlling terminal, and that is the one pellix2 draws on.
  { : </dev/tty; } 2>/dev/null || exit 0
  # The pellix2 of this install first, so that a ~/.local install works before ~/.profile has
  # put ~/.local/bin on PATH; then the one on PATH.
  pellix2='@PELLIX_BIN_DIR@/pellix2'
  if [ ! -x "$pellix2" ]; then
    pellix2=$(command -v pellix2 2>/dev/null) || exit 0
    case $pellix2 in /*) ;; *) exit 0 ;; esac
  fi
  set +f
  folder=${PELLIX_DIR:-}
  if [ -z "$folder" ]; then
    folder=${XDG_DATA_HOME:-${HOME:-/}/.local/share}/pellix
    set -- "$folder"/[Pp][Ee][Ll][Ll][Tt][Ee][Xx][Tt].[Dd][Aa][Tt]
    [ -f "$1" ] || folder='@PELLIX_DATA_DIR@'
  fi
  # pellix2 reads the current directory when given none, and that works for any folder name,
  # dotted ones such as ~/.local/share/pellix included, which as an argument it would refuse.
  # Standard input from /dev/null: a fault in the file never waits for a key at login.
  command cd -- "$folder" 2>/dev/null || exit 0
  exec "$pellix2" </dev/null
) || :
