#!/usr/bin/env bash
# Installs the build with `make install` under umask 077, into a staging folder (DESTDIR) and a
# user's prefix, and checks that every folder is 0755 and every file 0644 (programs 0755), that
# the login snippet names the install's own folders, and that `make uninstall` then removes
# exactly what the install created: its files and new folders, not a folder that was there
# before, not one that holds a file of somebody else's.
# Arguments: the source folder and the build folder. The build's own record of a real install is
# put back at the end.
set -u
source_dir=$1
build_dir=$2
work=$(mktemp -d)
records=(install_manifest.txt install_folders.txt install_destdir.txt)
mkdir "$work/kept"
for record in "${records[@]}"; do
  [[ -f $build_dir/$record ]] && cp -p "$build_dir/$record" "$work/kept/"
done
restore() {
  for record in "${records[@]}"; do
    rm -f "$build_dir/$record"
    [[ -f $work/kept/$record ]] && cp -p "$work/kept/$record" "$build_dir/"
  done
  rm -rf "$work"
}
trap restore EXIT

failures=0
fail() { printf 'FAIL (%s): %s\n' "$case_name" "$1"; failures=$((failures + 1)); }
make_in() { make -s -C "$source_dir" BUILD="$build_dir" "$@" >"$work/make.log" 2>&1 || { cat "$work/make.log"; fail "make $*"; }; }

# Every entry under the folder with its mode, relative: "755 usr/local/bin".
listing() { (cd "$1" && find . -mindepth 1 -printf '%m %P\n' | LC_ALL=C sort -k2); }

check_modes() { # root
  local mode path
  while read -r mode path; do
    if [[ -d $1/$path ]]; then
      [[ $mode == 755 ]] || fail "folder $path is $mode"
    elif [[ $path == */bin/* ]]; then
      [[ $mode == 755 ]] || fail "program $path is $mode"
    else
      [[ $mode == 644 ]] || fail "file $path is $mode"
    fi
  done < <(listing "$1")
}

# A staged /usr/local install where usr/local/bin exists already: it stays, with its own file.
case_name="DESTDIR, umask 077"
stage=$work/stage
mkdir -p "$stage/usr/local/bin"
touch "$stage/usr/local/bin/other-program"
before=$(listing "$stage")
(umask 077 && make_in install DESTDIR="$stage" PREFIX=/usr/local)
check_modes "$stage/usr/local/share"
for program in pellix2 pellscan pelltext; do
  [[ $(stat -c %a "$stage/usr/local/bin/$program") == 755 ]] || fail "$program is not 0755"
done
for file in share/pellix/login.sh share/pellix/zh/PELLTEXT.DAT share/doc/pellix/README \
            share/doc/pellix/copyright share/man/man1/pellix2.1.gz; do
  [[ -f $stage/usr/local/$file ]] || fail "$file is not installed"
done
grep -q "^  pellix2='/usr/local/bin/pellix2'$" "$stage/usr/local/share/pellix/login.sh" \
  || fail "the login snippet does not name /usr/local/bin/pellix2"
grep -q "folder='/usr/local/share/pellix'$" "$stage/usr/local/share/pellix/login.sh" \
  || fail "the login snippet does not name /usr/local/share/pellix"
make_in uninstall
[[ $(listing "$stage") == "$before" ]] || fail "uninstall left: $(diff <(echo "$before") <(listing "$stage"))"

# A user's prefix that does not exist yet, under a staging folder that does not either.
case_name="PREFIX=\$HOME/.local, umask 077"
stage=$work/user-stage
(umask 077 && make_in install DESTDIR="$stage" PREFIX=/home/ann/.local)
check_modes "$stage"
grep -q "^  pellix2='/home/ann/.local/bin/pellix2'$" "$stage/home/ann/.local/share/pellix/login.sh" \
  || fail "the login snippet does not name the prefix's pellix2"
# A file of the user's in a folder the install made keeps that folder (and its parents).
touch "$stage/home/ann/.local/share/pellix/PELLTEXT.BAK"
make_in uninstall
expected=$(printf '%s\n' home home/ann home/ann/.local home/ann/.local/share home/ann/.local/share/pellix \
  home/ann/.local/share/pellix/PELLTEXT.BAK)
[[ $(listing "$stage" | cut -d' ' -f2-) == "$expected" ]] || fail "uninstall left: $(listing "$stage")"
rm "$stage/home/ann/.local/share/pellix/PELLTEXT.BAK"

# Installed twice into the same place: the second install finds the folders there, yet they are
# still the first one's, and uninstall removes them.
case_name="installed twice"
stage=$work/twice
make_in install DESTDIR="$stage" PREFIX=/usr
make_in install DESTDIR="$stage" PREFIX=/usr
make_in uninstall
[[ ! -e $stage ]] || fail "uninstall left: $(listing "$stage")"

[[ $failures -eq 0 ]] || exit 1
echo "all install cases passed"
