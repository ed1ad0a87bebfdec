#!/usr/bin/env bash
# `make install` and `make uninstall` into a DESTDIR: the files land under
# the prefix where the system looks for them, the installed programs run,
# and the uninstall takes away exactly those files.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dest=$work/dest
prefix=/opt/trivia
mkdir -p "$dest$prefix/share/man/man1"
touch "$dest$prefix/share/man/man1/other.1"  # another program's page: it stays

DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
(cd "$dest" && find . -type f | sed 's|^\./||' | sort) >"$work/files"
cat >"$work/expected" <<LIST
${prefix#/}/bin/trivia-db
${prefix#/}/bin/trivia-editor
${prefix#/}/share/bash-completion/completions/trivia-db
${prefix#/}/share/doc/trivia-editor/README.md
${prefix#/}/share/man/man1/other.1
${prefix#/}/share/man/man1/trivia-db.1.gz
${prefix#/}/share/man/man1/trivia-editor.1.gz
LIST
diff -u "$work/expected" "$work/files" || fail "installed files"
"$dest$prefix/bin/trivia-db" --version >/dev/null || fail "installed trivia-db --version"

DESTDIR=$dest cmake -DBUILD_DIR="$build" -DPREFIX="$prefix" -P "$source_dir/cmake/uninstall.cmake" \
  >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "uninstall"; }
left=$(cd "$dest" && find . -type f | sed 's|^\./||')
[ "$left" = "${prefix#/}/share/man/man1/other.1" ] || fail "after uninstall: [$left]"
[ ! -e "$dest$prefix/share/doc/trivia-editor" ] || fail "the doc directory stays after uninstall"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install and uninstall under $prefix: as listed"
