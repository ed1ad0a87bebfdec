#!/usr/bin/env bash
# The Debian package as a SysOp gets it: built from this build directory,
# unpacked into an empty root, its programs run from there, its manual
# pages rendered without a warning and listing every option their
# program's --help lists (for trivia-db in the section of each command),
# and nothing in it but the installed files.
#   package_test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/help_words.sh"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack wrote ${#debs[@]} .deb files: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }
db=$root/usr/bin/trivia-db
editor=$root/usr/bin/trivia-editor

# The fields: the version of --version, Depends from the linked libraries.
version_line=$("$db" --version) || fail "installed trivia-db --version exits with $?"
[ "$version_line" = "trivia-db $(dpkg-deb -f "$deb" Version)" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), trivia-db --version says \"$version_line\""
[ "$("$editor" --version)" = "trivia-editor ${version_line#trivia-db }" ] ||
  fail "the editor's version differs from trivia-db's"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libncursesw6 libcsv3; do
  [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
    fail "Depends lacks $library: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no Description"

# Only the installed files, where a Debian system looks for them.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/files"
cat >"$work/expected" <<'LIST'
usr/bin/trivia-db
usr/bin/trivia-editor
usr/share/bash-completion/completions/trivia-db
usr/share/doc/trivia-editor/README.md
usr/share/man/man1/trivia-db.1.gz
usr/share/man/man1/trivia-editor.1.gz
LIST
diff -u "$work/expected" "$work/files" >"$work/files.diff" || {
  cat "$work/files.diff"
  fail "the package's files"
}

# The programs run from the unpacked root alone.
help=$("$editor" --help) || fail "installed trivia-editor --help exits with $?"
[[ $help == *"Usage:"* ]] || fail "trivia-editor --help: $help"

# The pages render without warnings, and hold every option of --help: the
# editor's anywhere in its page, trivia-db's program options in OPTIONS and
# each command's in its own subsection of COMMANDS.
render() {
  MANWIDTH=80 LC_ALL=C MANPAGER=cat PAGER=cat man --warnings -l "$1" 2>"$work/man.err"
  if [ -s "$work/man.err" ]; then
    fail "man --warnings -l $1: $(cat "$work/man.err")"
  fi
}
has_word() {
  grep -Eq -- "(^|[ ,])$2([ ,]|$)" <<<"$1"
}
# The lines of a rendered page from the heading "$2" (a section at column
# 1, a subsection at column 4) to the next heading of either kind.
section() {
  awk -v heading="$2" '
    /^[A-Z]/ || /^   [^ ]/ { inside = ($0 == heading) ; next }
    inside' <<<"$1"
}

page=$(render "$root/usr/share/man/man1/trivia-editor.1.gz")
for option in $(help_options "$editor"); do
  has_word "$(section "$page" OPTIONS)" "$option" || fail "trivia-editor.1 OPTIONS lacks $option"
done

page=$(render "$root/usr/share/man/man1/trivia-db.1.gz")
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -qx "$heading" <<<"$page" || fail "trivia-db.1 has no $heading section"
done
for option in $(help_options "$db"); do
  has_word "$(section "$page" OPTIONS)" "$option" || fail "trivia-db.1 OPTIONS lacks $option"
done
paths=()
for command in $(help_commands "$db"); do
  paths+=("$command")
  for sub in $(help_commands "$db" "$command"); do paths+=("$command $sub"); done
done
[ ${#paths[@]} -gt 5 ] || fail "only ${#paths[@]} commands found in trivia-db --help"
for path in "${paths[@]}"; do
  text=$(section "$page" "   $path")
  [ -n "$text" ] || { fail "trivia-db.1 has no subsection \"$path\""; continue; }
  for option in $(help_options "$db" $path); do
    has_word "$text" "$option" || fail "trivia-db.1 \"$path\" lacks $option"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "package: $(basename "$deb"), Depends: $depends"
