#!/bin/sh
# Compiler launcher of the suite's build for the benchmarks: the compiler checks the source (headers parsed,
# templates instantiated, dependencies written) without generating code, and an empty object stands in for the
# one it does not write, so that the build counts the step done and redoes it only when an input changes.
out=
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then
    out="$arg"
  fi
  prev="$arg"
done
"$@" -fsyntax-only || exit $?
if [ -n "$out" ]; then
  : >"$out"
fi
