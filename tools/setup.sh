#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are present
# (man-db, bash-completion, dpkg-dev and file for the manual pages, the
# completion and `make package` with its Depends; chromium, headless, and a
# font for the browser tests of the web pages trivia-db site writes;
# clang-format and python3 for the format and layer checks of make test).
# As root, installs what is missing; otherwise prints the one apt-get line
# that is needed and fails.
set -eu

packages=(g++ cmake make pkg-config git clang-format python3 libncurses-dev libgtest-dev libsqlite3-dev sqlite3 tmux locales
          libcli11-dev nlohmann-json3-dev libcsv-dev liblmdb-dev
          man-db bash-completion dpkg-dev file
          chromium fonts-dejavu-core)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "setup: missing packages; run this once, then try again:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
