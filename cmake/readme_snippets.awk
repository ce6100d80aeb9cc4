# Copies every ```cpp block of a Markdown file into one C++ source, each under a #line directive
# so that a compiler error names the Markdown file and line.
#   awk -v out=snippets.cpp -f readme_snippets.awk README.md
BEGIN { in_block = 0 }
/^```cpp[ \t]*$/ {
  in_block = 1
  printf "#line %d \"%s\"\n", FNR + 1, FILENAME > out
  next
}
/^```/ { in_block = 0; next }
in_block { print > out }
END {
  if (out == "") exit 1
  printf "" > out  # an output file even when there is no block
}
