#!/usr/bin/awk -f
# Resident kB by mapping, summed over the mappings of one name (a file's path, [heap],
# [stack], or "anonymous"), of two /proc/<pid>/smaps files, largest difference first:
#
#   awk -f tools/bench/smaps-diff.awk game-1 text-1
# A mapping's header line holds an address range; its name is the sixth field onward.
FNR == 1 { file++ }
/^[0-9a-f]+-[0-9a-f]+ / {
    name = ""
    for (i = 6; i <= NF; i++) name = name (i > 6 ? " " : "") $i
    if (name == "") name = "anonymous"
    next
}
$1 == "Rss:" { rss[file, name] += $2; names[name] = 1 }
END {
    for (n in names) {
        d = rss[1, n] - rss[2, n]
        printf "%8d %8d %8d  %s\n", d, rss[1, n], rss[2, n], n
    }
}
