# Fails when a page's WebAssembly is larger than its budget: what a visitor's browser downloads
# and compiles before the first key is read.
#
#   cmake -DFILE=site/vellumix.wasm -DBUDGET=150000 -P web/wasm_budget.cmake
#
# The budget is set, and said why, where the test is added (web/CMakeLists.txt).
if(NOT DEFINED FILE OR NOT DEFINED BUDGET)
  message(FATAL_ERROR "usage: cmake -DFILE=program.wasm -DBUDGET=bytes -P wasm_budget.cmake")
endif()
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE} is missing: build the site first")
endif()
file(SIZE "${FILE}" size)
if(size GREATER BUDGET)
  math(EXPR over "${size} - ${BUDGET}")
  message(FATAL_ERROR
    "${FILE} is ${size} bytes, ${over} bytes over its budget of ${BUDGET} bytes. To see what "
    "it links, link it again with --profiling-funcs and list the largest functions of its code "
    "section: a string stream or an iostream brings the C++ library's locale machinery along.")
endif()
message(STATUS "${FILE}: ${size} bytes, within its budget of ${BUDGET} bytes")
