#!/usr/bin/env python3
"""kvscan's output as collection engines read it, checked with Python's own readers:
the CSV round-trips through the csv module and holds what the JSON lines hold (with
--raw-text exactly, by default with a text that starts like a formula kept as text),
and every column the Velociraptor artifact names is a field kvscan prints.

Usage: kvscan_collect_check.py WINE_RUN PREFIX KVSCAN_EXE ARTIFACT_YAML
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile

try:
    import yaml  # Debian's python3-yaml
except ImportError:
    yaml = None

CSV_VALUE_NAME = 'KvCsv, "quoted"'
CSV_DATA = 'C:\\Program Files\\a,b\\x.exe "arg, two"'
FORMULA_STARTS = "=+-@\t\r"


def guarded(text):
    """A text as a spreadsheet must not run it: a formula start behind an apostrophe."""
    return "'" + text if text[:1] and text[0] in FORMULA_STARTS else text


def run(wine_run, prefix, exe, *args):
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.call([wine_run, prefix, exe, *args], stdout=out, stderr=err, timeout=300)
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read().decode("utf-8", "replace")


def reg_file(text):
    # regedit reads UTF-16 LE with its byte order mark.
    handle, path = tempfile.mkstemp(suffix=".reg")
    with os.fdopen(handle, "wb") as f:
        f.write(("\ufeffWindows Registry Editor Version 5.00\r\n\r\n" + text).encode("utf-16-le"))
    return path


def reg_text(value):
    return value.replace("\\", "\\\\").replace('"', '\\"')


def plant(wine_run, prefix, remove):
    data = "-" if remove else '"%s"' % reg_text(CSV_DATA)
    path = reg_file('[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"%s"=%s\r\n'
                    % (reg_text(CSV_VALUE_NAME), data))
    try:
        subprocess.call([wine_run, prefix, "regedit", "/S", "Z:" + path.replace("/", "\\")],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    finally:
        os.unlink(path)


def columns_of(query):
    """The column names of the SELECT over kvscan's parsed lines, each by its source name."""
    flat = " ".join(query.split())
    end = flat.find(" FROM foreach(")
    select = flat.rfind("SELECT ", 0, end)
    query = flat
    names = []
    for part in " ".join(query[select + len("SELECT "):end].split()).split(","):
        part = part.strip().split(" AS ")[0].strip()
        names.append(part.strip("`"))
    return names


def load_yaml(text):
    if yaml is not None:
        return yaml.safe_load(text)
    raise SystemExit("python3-yaml is missing: scripts/install-deps installs it")


def main():
    wine_run, prefix, exe, artifact = sys.argv[1:5]
    failures = []

    plant(wine_run, prefix, remove=False)
    try:
        status, json_out, err = run(wine_run, prefix, exe)
        status_csv, csv_out, err_csv = run(wine_run, prefix, exe, "--format", "csv", "--raw-text")
        status_bom, bom_out, err_bom = run(wine_run, prefix, exe, "--format", "csv", "--bom")
        status_guarded, guarded_out, err_guarded = run(wine_run, prefix, exe, "--format", "csv")
    finally:
        plant(wine_run, prefix, remove=True)
    if status != 0 or status_csv != 0 or status_bom != 0 or status_guarded != 0:
        raise SystemExit("kvscan failed: %d %s / %d %s / %d %s / %d %s" % (
            status, err, status_csv, err_csv, status_bom, err_bom, status_guarded, err_guarded))

    objects = [json.loads(line) for line in json_out.decode("utf-8").split("\n") if line]
    if not bom_out.startswith(b"\xef\xbb\xbf") or csv_out.startswith(b"\xef\xbb\xbf"):
        failures.append("the byte order mark comes with --bom only")
    elif bom_out[3:] != guarded_out:
        failures.append("--bom adds more than the byte order mark")
    text = csv_out.decode("utf-8")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    header, records = rows[0], rows[1:]
    if header != list(objects[0].keys()):
        failures.append("CSV header %s differs from the JSON keys %s" % (header, list(objects[0].keys())))
    if len(records) != len(objects):
        failures.append("%d CSV records for %d JSON lines" % (len(records), len(objects)))
    for record, obj in zip(records, objects):
        if record != [str(v) for v in obj.values()]:
            failures.append("CSV record %s differs from %s" % (record, obj))
    planted = [r for r in records if CSV_VALUE_NAME in r]
    if len(planted) != 1 or planted[0][header.index("Value")] != CSV_DATA:
        failures.append("the planted value does not come back whole: %s" % planted)
    guarded_rows = list(csv.reader(io.StringIO(guarded_out.decode("utf-8"), newline="")))
    if guarded_rows[0] != header:
        failures.append("the guarded CSV has another header")
    if len(guarded_rows) - 1 != len(objects):
        failures.append("%d guarded CSV records for %d JSON lines" % (len(guarded_rows) - 1, len(objects)))
    for record, obj in zip(guarded_rows[1:], objects):
        if record != [guarded(str(v)) for v in obj.values()]:
            failures.append("guarded CSV record %s differs from %s" % (record, obj))
    # Written again by the csv module (RFC 4180 with CR LF), the bytes are the same.
    again = io.StringIO(newline="")
    csv.writer(again, lineterminator="\r\n").writerows(rows)
    if again.getvalue() != text:
        failures.append("the CSV module writes these rows differently")

    # The artifact: every column it names is a field of kvscan's real every-user output.
    definition = load_yaml(open(artifact, encoding="utf-8").read())
    status, all_out, err = run(wine_run, prefix, exe, "--all-users", "--hash")
    if status not in (0, 4):
        raise SystemExit("kvscan --all-users --hash failed: %d %s" % (status, err))
    fields = set()
    for line in all_out.decode("utf-8").split("\n"):
        if line:
            fields.update(json.loads(line).keys())
    query = definition["sources"][0]["query"]
    for column in columns_of(query):
        if column not in fields:
            failures.append("the artifact names %r, which kvscan does not print" % column)
    for needed in ('"--all-users"', '"--hash"', "parse_jsonl("):
        if needed not in query:
            failures.append("the artifact's query lacks %s" % needed)
    tool = definition["tools"][0]["name"]
    if 'ToolName="%s"' % tool not in query:
        failures.append("the query fetches another tool than %s" % tool)
    if definition.get("type") != "CLIENT" or not definition.get("name", "").startswith("Kelvane."):
        failures.append("name or type of the artifact")

    for failure in failures:
        print("FAIL:", failure)
    print("%d JSON lines, %d CSV records, %d artifact columns checked" %
          (len(objects), len(records), len(columns_of(query))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
