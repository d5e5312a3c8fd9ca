#!/usr/bin/env python3
"""One summary table of the benchmarks' headline figures, from Google Benchmark JSON
files (each bench binary run with --benchmark_out=FILE --benchmark_out_format=json).

For every benchmark run (the mean when repetitions were asked) it shows the emulated
rate, in the benchmark's own unit per host second, and the real-time factor where the
benchmark reports one:
  rate:  the first counter named ".../s" or "..._per_s" (not "..._per_sim_s"), or
         "Minstr" (millions of instructions a second), else items or bytes a second;
  factor: the counter starting with "x" (xRT, xRealTime, x_realtime, x4MHz) or
         naming real time (realtime_x), or simulated seconds per host second.
Arguments such as "min_time:2.000" are left out of the names and a benchmark's label
is added to it. A benchmark that skipped itself is listed with its message below.

Usage: bench_summary.py FILE.json...
       bench_summary.py --run BUILD
With --run, every benchmark binary BUILD/bench/*_bench is run first (in BUILD, where
their fixtures are), each writing BUILD/bench/results/NAME.json, and the summary is
made of those files. An unreadable file (a binary that stopped leaves its file open) is
named and skipped; the exit status is 1 when a file could not be read, a binary failed
or there are no results at all, so a lost table never reads as a good run.
"""
import glob
import json
import os
import shutil
import subprocess
import sys


def is_factor(key):
    return key.startswith("x") or "realtime" in key.lower() or key == "sim_s_per_host_s"


def rate_of(run):
    for key, value in run.items():
        if not isinstance(value, (int, float)) or is_factor(key) or key.endswith("per_sim_s"):
            continue
        if key.endswith("/s") or key.endswith("_per_s"):
            return value, key[:-2] if key.endswith("/s") else key[:-6]
    if isinstance(run.get("Minstr"), (int, float)):
        return run["Minstr"] * 1e6, "instr"
    for key, unit in (("items_per_second", "items"), ("bytes_per_second", "bytes")):
        if isinstance(run.get(key), (int, float)):
            return run[key], unit
    return None, ""


def factor_of(run):
    for key, value in run.items():
        if isinstance(value, (int, float)) and is_factor(key):
            return value
    return None


def si(value):
    for limit, suffix in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if abs(value) >= limit:
            return "%.2f %s" % (value / limit, suffix)
    return "%.2f " % value


def factor_text(f):
    if f is None:
        return "-"
    return ("%.0fx" if f >= 100 else "%.1fx" if f >= 1 else "%.3fx") % f


def rows_of(path, notes):
    data = json.load(open(path))
    runs = data.get("benchmarks", [])
    means = {r.get("run_name") for r in runs if r.get("aggregate_name") == "mean"}
    binary = os.path.basename(path)
    if binary.endswith(".json"):
        binary = binary[:-5]
    out = []
    for r in runs:
        if r.get("run_name") in means and r.get("aggregate_name") != "mean":
            continue
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "mean":
            continue
        name = "/".join(p for p in (r.get("run_name") or r.get("name", "?")).split("/")
                        if not p.startswith(("min_time:", "real_time", "repeats:", "iterations:")))
        if r.get("label"):
            name += " (%s)" % r["label"]
        if r.get("error_occurred") or r.get("skipped"):
            notes.append("%s %s: %s" % (binary, name, r.get("error_message", r.get("skip_message", ""))))
            out.append((binary, name, "skipped (below)", "-"))
            continue
        rate, unit = rate_of(r)
        factor = factor_of(r)
        out.append((binary, name, "%s%s/s" % (si(rate), unit) if rate is not None else "-",
                    factor_text(factor)))
    return out


def summarise(paths):
    """Prints the table of the files; 0 when every file was read and held results."""
    rows, notes, unreadable = [], [], 0
    for path in paths:
        try:
            rows += rows_of(path, notes)
        except (OSError, ValueError) as e:
            print("bench_summary: %s: %s" % (path, e), file=sys.stderr)
            unreadable += 1
    if not rows:
        print("No benchmark results.")
        return 1
    head = ("binary", "benchmark", "emulated rate (per host s)", "real time")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(4)]
    line = "+".join("-" * (w + 2) for w in widths)
    print("\nBenchmark summary")
    print(line)
    fmt = " | ".join("%%-%ds" % w if i < 2 else "%%%ds" % w for i, w in enumerate(widths))
    print(" " + fmt % head)
    print(line)
    for r in rows:
        print(" " + fmt % r)
    print(line)
    for n in notes:
        print("skipped: " + n)
    return 1 if unreadable else 0


def run_all(build):
    """Runs every benchmark binary of the build folder, then summarises their files."""
    results = os.path.join(build, "bench", "results")
    shutil.rmtree(results, ignore_errors=True)
    os.makedirs(results)
    failed = []
    for path in sorted(glob.glob(os.path.join(build, "bench", "*_bench"))):
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            continue
        name = os.path.basename(path)
        out = os.path.join("bench", "results", name + ".json")
        sys.stdout.flush()
        code = subprocess.call([os.path.join(".", "bench", name), "--benchmark_out=" + out,
                                "--benchmark_out_format=json"], cwd=build)
        if code != 0:
            failed.append("%s (%s)" % (name, "exit %d" % code if code > 0 else "signal %d" % -code))
    status = summarise(sorted(glob.glob(os.path.join(results, "*.json"))))
    for f in failed:
        print("failed: " + f)
    return 1 if failed else status


def main():
    args = sys.argv[1:]
    if args[:1] == ["--run"]:
        if len(args) != 2:
            print("usage: bench_summary.py --run BUILD", file=sys.stderr)
            return 2
        return run_all(args[1])
    return summarise(args)


if __name__ == "__main__":
    sys.exit(main())
