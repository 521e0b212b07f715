#!/usr/bin/env bash
# Imports a 100 MB CSV file and a 100 MB iCalendar file into fresh agendas and prints the time
# and the peak memory of each import. Usage: bench/import-stream.sh [path/to/rappelette-agenda]
# (default: build-release/src/rappelette-agenda). Needs python3 and GNU time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
editor="${1:-$root/build-release/src/rappelette-agenda}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
limit = 100 * 1024 * 1024
with open(f"{work}/big.csv", "w", encoding="utf-8") as f:
    f.write("date;code;texte\n")
    n = size = 0
    while size < limit:
        line = "%02d/%02d/%04d;u;Rendez-vous numéro %d chez quelqu'un %s\n" % (
            1 + n % 28, 1 + n % 12, 2000 + n % 30, n, "x" * 20)
        f.write(line)
        size += len(line.encode())
        n += 1
with open(f"{work}/big.ics", "w", encoding="utf-8", newline="") as f:
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//banc//import//FR\r\n")
    n = size = 0
    while size < limit:
        ev = ("BEGIN:VEVENT\r\nUID:%d@example.org\r\nDTSTAMP:20250101T000000Z\r\n"
              "DTSTART;VALUE=DATE:%04d%02d%02d\r\nSUMMARY:Réunion %d\r\nRRULE:FREQ=YEARLY\r\n"
              "END:VEVENT\r\n") % (n, 2000 + n % 30, 1 + n % 12, 1 + n % 28, n)
        f.write(ev)
        size += len(ev.encode())
        n += 1
    f.write("END:VCALENDAR\r\n")
PY
for f in big.csv big.ics; do
    mkdir "$work/${f//./-}"
    /usr/bin/time -f "$f ($(du -m "$work/$f" | cut -f1) MB): %e s, peak %M KiB" \
        "$editor" --dossier "$work/${f//./-}" importer "$work/$f" 2>&1 | tail -2
done
