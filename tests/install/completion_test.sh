#!/usr/bin/env bash
# trivia-db's bash completion against the program: at every command (and
# command within a command) it offers exactly the commands and options that
# command's --help lists, and values of the right kind where one is
# expected.
#   completion_test.sh TRIVIA_DB COMPLETION_FILE
set -u
program=$1
script=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/help_words.sh"

bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -f "$bash_completion" ]; then
  echo "FAIL: $bash_completion is missing (the bash-completion package; tools/setup.sh)"
  exit 1
fi
. "$bash_completion"
. "$script"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The words the completion offers for the command line "$@" with the cursor
# at its last word, sorted, one a line. As bash does, a word holding "="
# reaches the function as three words.
offered() {
  local word
  COMP_WORDS=()
  for word in "$@"; do
    if [[ $word == --*=* ]]; then
      COMP_WORDS+=("${word%%=*}" "=" "${word#*=}")
    else
      COMP_WORDS+=("$word")
    fi
  done
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _trivia_db trivia-db "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort
}

# Every command path, from the program's --help down.
paths=("")
for ((at = 0; at < ${#paths[@]}; at++)); do
  path=${paths[at]}
  for command in $(help_commands "$program" $path); do
    paths+=("${path:+$path }$command")
  done
done
[ ${#paths[@]} -gt 5 ] || fail "only ${#paths[@]} commands found in trivia-db --help"

# At each command: every option its --help lists, and besides those only
# options of the commands above it (those it lets through).
for path in "${paths[@]}"; do
  want=$(help_options "$program" $path | LC_ALL=C sort)
  got=$(offered trivia-db $path -)
  missing=$(LC_ALL=C comm -23 <(echo "$want") <(echo "$got"))
  [ -z "$missing" ] || fail "\"trivia-db $path -\" does not offer [$(echo $missing)] of its --help"
  above=""
  words=($path)
  for ((n = 0; n < ${#words[@]}; n++)); do
    above+=$(help_options "$program" "${words[@]:0:n}")$'\n'
  done
  extra=$(LC_ALL=C comm -13 <(echo "$want") <(echo "$got") | grep -vxF -f <(echo "$above"))
  [ -z "$extra" ] || fail "\"trivia-db $path -\" offers [$(echo $extra)], not in its --help or above"
  want=$(help_commands "$program" $path | LC_ALL=C sort)
  if [ -n "$want" ]; then
    got=$(offered trivia-db $path "")
    [ "$got" = "$want" ] || fail "commands of \"trivia-db $path\": offered [$(echo $got)], --help lists [$(echo $want)]"
  fi
done

# Values: table names from the data directory (the current one, or -d's),
# bank names, the format names of --format, files, directories.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/data" "$root/data/old"
touch "$root/data/QUESTION.DB" "$root/data/QUESTION.IDX" "$root/data/userfile.db" "$root/data/set.json"
# A file name is offered as it is, never run by the shell.
mkdir "$root/odd"
touch "$root/odd/\$(touch pwned).DB"
cd "$root/data"
cases=(
  "dump u|userfile"
  "check question |question userfile"
  "-d old dump |"
  "-d $root/data reindex |question userfile"
  "--dir=$root/data/old compact |"
  "questions import |advanced standard"
  "questions import standard s|set.json"
  "questions export standard --format |csv json jsonl"
  "dump question --format=js|json jsonl"
  "dump question --index |"
  "-d |old"
  "qu|questions"
  "-d ../odd dump |\$(touch pwned)"
  "check --data ../odd |\$(touch pwned)"
)
for case in "${cases[@]}"; do
  line=${case%%|*}
  want=${case#*|}
  read -ra words <<<"$line"
  [[ $line == *" " ]] && words+=("")
  got=$(offered trivia-db "${words[@]}" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || fail "\"trivia-db $line\": offered [$got], want [$want]"
done

[ ! -e pwned ] && [ ! -e ../odd/pwned ] || fail "a table's file name was run as a command"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "completion: ${#paths[@]} commands and ${#cases[@]} value cases agree"
