# What a program's --help lists, read from the text the command-line library
# prints (sourced by the tests of this directory).

# The options of `"$@" --help`, one name a line: "-d,--dir DIR" gives -d
# and --dir.
help_options() {
  "$@" --help | awk '
    /^[A-Za-z]+:$/ { section = $0; next }
    section == "Options:" && /^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}

# The commands of `"$@" --help`, one a line.
help_commands() {
  "$@" --help | awk '
    /^[A-Za-z]+:$/ { section = $0; next }
    section == "Subcommands:" && /^  [a-z]/ { print $1 }'
}
