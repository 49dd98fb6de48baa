#!/bin/sh
# The line coverage of src/ from a build made with --coverage whose tests
# have run: one row a folder of src/, lowest layer first, a total, and
# whether the total reaches the goal (exit status 1 when it does not). Run
# from the top of the project as
#   tools/coverage_table.sh BUILD GOAL [JOBS]
set -eu
build=$1
goal=$2
jobs=${3:-1}
top=$(pwd)

gcovr --root "$top" --filter "$top/src/" -j "$jobs" --json-summary "$build/coverage.json" "$build" >/dev/null
# One line a source, "src/FOLDER/FILE LINES RUN": gcovr writes each file's
# keys in the order of their names.
tr '{}' '\n' <"$build/coverage.json" |
    sed -n 's/.*"filename": "\([^"]*\)".*"line_covered": \([0-9]*\).*"line_total": \([0-9]*\).*/\1 \3 \2/p' |
    awk -v goal="$goal" '
    BEGIN { n = split("platform bbs screen frame users areas app", order, " ") }
    {
        split($1, part, "/")
        folder = part[2]
        if (!(folder in lines)) {
            known = 0
            for (i = 1; i <= n; i++) if (order[i] == folder) known = 1
            if (!known) order[++n] = folder
        }
        lines[folder] += $2
        run[folder] += $3
        all_lines += $2
        all_run += $3
    }
    function row(name, l, r) { printf "%-10s %7d %7d %7.1f %%\n", name, l, r, l ? 100 * r / l : 100 }
    END {
        if (all_lines == 0) { print "coverage: no counts for src/: were the tests run?"; exit 1 }
        printf "%-10s %7s %7s %9s\n", "src/", "lines", "run", "coverage"
        for (i = 1; i <= n; i++) if (order[i] in lines) row(order[i], lines[order[i]], run[order[i]])
        row("total", all_lines, all_run)
        total = 100 * all_run / all_lines
        verdict = total < goal ? "below" : "meets"
        printf "coverage: %.1f %% of the lines of src/ %s the goal of %d %%\n", total, verdict, goal
        if (total < goal) exit 1
    }'
