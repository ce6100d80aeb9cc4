# The code blocks of the documentation's Markdown files, taken out to be compiled or run, so that
# what a page shows is what the tests build and run (CONTRIBUTING.md, "Code blocks").
#
# C++: every ```cpp block of the files, in order, into one source, each under a #line directive so
# that a compiler error names the Markdown file and line. A block that defines main() is a program
# of its own: it goes to the file `programs` instead, as it stands.
#   awk -v out=snippets.cpp -v programs=programs.cpp -f doc_snippets.awk README.md docs/*.md
#
# A script: the ```sh block whose first comment names it ("# new-customer.sh: what it does", after
# an optional #! line), as it stands; the exit status is 1 when no block has that name.
#   awk -v script=new-customer.sh -f doc_snippets.awk docs/shell.md
function flush_block() {
  if (kind == "cpp" && out != "") {
    if (block ~ /(^|\n)int main\(/) {
      if (programs == "") {
        printf "%s:%d: a C++ block that defines main(), and no file for programs\n", FILENAME, start > "/dev/stderr"
        failed = 1
      } else {
        printf "%s", block > programs
      }
    } else {
      printf "#line %d \"%s\"\n%s", start + 1, FILENAME, block > out
    }
  } else if (kind == "sh" && script != "" && named == script && !found) {
    printf "%s", block
    found = 1
  }
}
BEGIN { kind = "" }
kind == "" && /^```/ {
  kind = $0
  sub(/^```/, "", kind)
  sub(/[ \t].*$/, "", kind)
  if (kind == "") kind = "-"
  block = ""
  named = ""
  start = FNR
  next
}
kind != "" && /^```[ \t]*$/ {
  flush_block()
  kind = ""
  next
}
kind != "" {
  if (kind == "sh" && named == "" && $0 ~ /^# [^ :]+(:|$)/ && block !~ /(^|\n)[^#]/) {
    named = $2
    sub(/:$/, "", named)
  }
  block = block $0 "\n"
}
END {
  if (out != "") printf "" > out  # an output file even when there is no block
  if (programs != "") printf "" > programs
  if (script != "" && !found) {
    printf "no ```sh block named %s\n", script > "/dev/stderr"
    exit 1
  }
  exit failed
}
