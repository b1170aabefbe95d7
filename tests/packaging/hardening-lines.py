#!/usr/bin/env python3
"""Checks the command lines of the package's build (ninja -t commands, on stdin) for hardening.

    hardening-lines.py COMPILE-FLAGS LINK-FLAGS < commands

Every line that compiles must carry each of COMPILE-FLAGS, and the two lines that link
bin/horserace and bin/libhorserace_sound.so each of LINK-FLAGS (both whitespace-separated),
with nothing later on the line that takes one back. Prints what it checked; exits non-zero
with the lines that fall short.
"""
import re
import shlex
import sys

compile_flags, link_flags = (f.split() for f in sys.argv[1:3])

def undone(flag, later):
    """Whether a flag later on the line takes `flag` back."""
    if later == flag:
        return False
    if m := re.fullmatch(r"-D(\w+)(=.*)?", flag):
        return later == "-U" + m[1] or later.startswith(f"-D{m[1]}=")
    if flag.startswith("-fstack-protector"):
        return later in ("-fno-stack-protector", "-fstack-protector", "-fstack-protector-explicit")
    if flag.startswith("-fcf-protection"):
        return later.startswith("-fcf-protection=") and later != "-fcf-protection=full" or later == "-fno-cf-protection"
    if m := re.fullmatch(r"-f([^=]+)", flag):
        return later == "-fno-" + m[1]
    if m := re.fullmatch(r"-Werror=(.+)", flag):
        return later in ("-Wno-error=" + m[1], "-Wno-" + m[1])
    if m := re.fullmatch(r"-W([^,=]+)", flag):
        return later == "-Wno-" + m[1]
    undo = {"-Wl,-z,relro": "-Wl,-z,norelro", "-Wl,-z,now": "-Wl,-z,lazy"}
    return later == undo.get(flag)

def missing(words, wanted):
    """The wanted flags the line lacks or takes back, and fortification without the optimiser."""
    lacks = []
    for flag in wanted:
        if flag not in words:
            lacks.append(flag)
            continue
        last = len(words) - 1 - words[::-1].index(flag)
        lacks += [f"{flag} (undone by {w})" for w in words[last + 1:] if undone(flag, w)]
        if flag.startswith("-D_FORTIFY_SOURCE"):
            levels = [w for w in words if re.fullmatch(r"-O.?", w)]
            if not levels or levels[-1] == "-O0":
                lacks.append(f"{flag} (without the optimiser)")
    return lacks

compiles = links = 0
bad = []
for line in sys.stdin:
    # ninja's link lines start ": && compiler ...", and a compile line names a compiler and -c;
    # the compiler may be named with the target's triplet (x86_64-linux-gnu-g++, as dpkg names
    # it on Debian after 13).
    for part in line.split("&&"):
        words = shlex.split(part)
        if not words or not re.search(r"(^|/)([\w.]+-)*(c\+\+|g\+\+|clang\+\+)(-[\d.]+)?$", words[0]):
            continue
        target = words[words.index("-o") + 1] if "-o" in words else "?"
        if "-c" in words:
            compiles += 1
            wanted = compile_flags
        elif target in ("bin/horserace", "bin/libhorserace_sound.so"):
            links += 1
            wanted = link_flags
        else:
            continue
        if lacks := missing(words, wanted):
            bad.append(f"{target}: {' '.join(lacks)}")
if compiles == 0 or links != 2:
    sys.exit(f"{compiles} compile lines and {links} link lines of the two binaries found")
if bad:
    sys.exit(f"{len(bad)} lines lack hardening: " + "; ".join(bad[:5]))
print(f"{compiles} compile lines carry {' '.join(compile_flags)}; the 2 link lines {' '.join(link_flags)}")
