#!/usr/bin/env python3
"""The benchmark's table and chart data from Google Benchmark's JSON (qv_bench).

Usage: report.py RESULTS_JSON OUT_DIR

Prints the table, with each operation beside its floor and the targets, and writes
OUT_DIR/results.md (the same as a markdown table) and OUT_DIR/chart.dat (the data of
bench/chart.gp). Every benchmark is named <width>x<height>/<key>[/options]; an
operation's figure is the median over the repetitions of each repetition's median
iteration time (Google Benchmark's median aggregate of the counter iteration_median_us),
or of its mean time per iteration where there is no such counter; with one repetition,
that repetition's figure.
"""
import json
import statistics
import sys

# Table order: (key, what it is).
LABELS = {
    "acquire": "Acquire",
    "jni_contract_floor": "Get + memcpy + Release mode 0 (JNI-contract floor)",
    "set_region_floor": "SetShortArrayRegion (absolute floor)",
    "memcpy_frame": "memcpy of the frame, native to native",
    "acquire8": "Acquire8",
    "acquire_rgb": "AcquireRGB (colour)",
    "conv_12to8": "CONV_BUF_12TO8_EX, native buffers",
    "conv_12topseudo": "CONV_BUF_12TOPSEUDO_EX, native buffers",
    "conv_12tocol": "CONV_BUF_12TOCOL_EX, native buffers",
    "own_overhead": "Acquire into a 1-element array (-54, no copy)",
    "driver_sequence": "the same driver calls and wait, made directly",
    "jni_call": "a native call that returns at once (RunCOCAsVIDEO)",
    "auto_min_max": "AutoMinMax, full frame",
    "histogram_loop": "plain histogram loop over the same words",
    "white_balance": "WhiteBalance, 256 x 256 region",
    "autobalance": "AUTOBALANCE on the same region, native",
}

# (operation, floor, target, chart label, size the target holds for). Without a floor
# the row is a budget in microseconds; a target of None is none; a chart label of None
# keeps the row off the markdown table and the chart.
COMPARISONS = [
    ("acquire", "jni_contract_floor", 1.15, "Acquire / JNI-contract floor", None),
    ("acquire", "set_region_floor", None, "Acquire / SetShortArrayRegion", None),
    ("acquire", "memcpy_frame", None, "Acquire / memcpy", None),
    ("acquire8", "acquire", None, "Acquire8 / Acquire", None),
    ("acquire8", "conv_12to8", None, "Acquire8 / bare 12->8", None),
    ("acquire_rgb", "acquire", None, "AcquireRGB / Acquire", None),
    ("acquire_rgb", "conv_12tocol", None, "AcquireRGB / bare colour", None),
    ("own_overhead", None, 50.0, "own overhead / 50 us budget", None),
    ("own_overhead", "driver_sequence", None, "own overhead / driver calls", None),
    ("own_overhead", "jni_call", None, None, None),
    ("auto_min_max", "histogram_loop", 1.30, "AutoMinMax / histogram loop", None),
    ("white_balance", "autobalance", None, "WhiteBalance / AUTOBALANCE", None),
    # The live viewer is never limited by the simulator's colour conversion.
    ("conv_12tocol", None, 5000.0, "colour conversion / 5 ms budget", "1392x1040"),
]

TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def fail(message):
    print(f"report.py: {message}", file=sys.stderr)
    sys.exit(1)


def split_name(run):
    parts = run.get("run_name", run["name"]).split("/")
    return parts[0], parts[1] if len(parts) > 1 else ""


def load(path):
    try:
        with open(path, encoding="utf-8") as file:
            data = json.load(file)
    except (OSError, ValueError) as error:
        fail(f"cannot read {path}: {error}")
    sizes, medians, samples, errors, soak = [], {}, {}, [], None
    for run in data.get("benchmarks", []):
        size, key = split_name(run)
        if size not in sizes:
            sizes.append(size)
        if run.get("error_occurred"):
            errors.append(f"{size}/{key}: {run.get('error_message', '')}")
            continue
        # Each repetition's median iteration time where qv_bench measured it, otherwise
        # Google Benchmark's mean time per iteration.
        us = run.get("iteration_median_us")
        if us is None or key == "soak":
            us = run["real_time"] * TO_US[run.get("time_unit", "ns")]
        if key == "soak":
            soak = dict(run, size=size, us=us)
        elif run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                medians[(size, key)] = us
        else:
            samples.setdefault((size, key), []).append(us)
    for where, values in samples.items():
        medians.setdefault(where, statistics.median(values))
    return data.get("context", {}), sizes, medians, errors, soak


def value(medians, size, comparison):
    """The ratio (or, for a budget, the microseconds) at one size; None when unmeasured."""
    operation, floor = comparison[0], comparison[1]
    if (size, operation) not in medians:
        return None
    if floor is None:
        return medians[(size, operation)]
    below = medians.get((size, floor))
    return medians[(size, operation)] / below if below else None


def applies(comparison, size):
    return comparison[2] is not None and comparison[4] in (None, size)


def verdict(medians, size, comparison):
    v = value(medians, size, comparison)
    if v is None or not applies(comparison, size):
        return ""
    return "met" if v <= comparison[2] else "MISSED"


def time_text(us):
    if us >= 10000:
        return f"{us / 1000:.1f} ms"
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    return f"{us:.1f} us" if us >= 10 else f"{us:.2f} us"


def target_text(comparison):
    operation, floor, target, _, size = comparison
    if target is None:
        return ""
    text = f"<= {target:.2f}" if floor else (
        f"<= {target / 1000:g} ms" if target >= 1000 else f"<= {target:g} us")
    return text + (f" at {size.replace('x', ' x ')}" if size else "")


def pretty(size):
    return size.replace("x", " x ")


def machine(context):
    cpus = context.get("num_cpus", 0)
    return context.get("date", "")[:10], f"{cpus} x {context.get('cpu_model', 'unknown CPU')}", cpus


def soak_text(soak):
    if soak is None:
        return ""
    frames = int(soak.get("frames", 0))
    seconds = soak["us"] * soak.get("iterations", frames) / 1e6
    start, end = int(soak.get("rss_start_kib", 0)), int(soak.get("rss_end_kib", 0))
    rate = frames / seconds if seconds > 0 else 0
    return (f"{frames} Acquire calls in video mode at {pretty(soak['size'])}, {rate:.0f} frames/s, "
            f"{int(soak.get('failures', 0))} failed; resident memory {start} KiB at start, "
            f"{end} KiB at end ({end - start:+d} KiB, most {int(soak.get('rss_max_kib', 0))} KiB)")


def print_table(context, sizes, medians, errors, soak):
    date, cpu, _ = machine(context)
    load = context.get("load_avg") or [0]
    print(f"\nQuorvaneNative benchmarks, {date}, {cpu}, load {load[0]:.2f} at start")
    print(f"median over {context.get('repetitions', '?')} interleaved repetitions of each one's "
          "median time per operation; ratio = median / floor median, same run")
    row = "{:<48} {:>10}  {:<52} {:>10} {:>7}  {}"
    for size in sizes:
        print(f"\n== {pretty(size)}")
        print(row.format("operation", "median", "floor", "median", "ratio", "target"))
        for c in COMPARISONS:
            operation, floor = c[0], c[1]
            v = value(medians, size, c)
            target = " ".join(t for t in (target_text(c), verdict(medians, size, c)) if t)
            print(row.format(
                LABELS[operation],
                time_text(medians[(size, operation)]) if (size, operation) in medians else "-",
                LABELS[floor] if floor else "(budget)",
                time_text(medians[(size, floor)]) if floor and (size, floor) in medians else "",
                f"{v:.2f}" if floor and v is not None else "", target))
    if soak:
        print(f"\n== soak: {soak_text(soak)}")
    for error in errors:
        print(f"ERROR {error}")


def charted(sizes, medians):
    """The rows of the markdown table and the chart, each with its value per size."""
    for c in COMPARISONS:
        if c[3] is not None:
            yield c, [value(medians, size, c) for size in sizes]


def markdown(context, sizes, medians, soak):
    date, cpu, cpus = machine(context)
    quick = context.get("quick") == "true"
    lines = [f"Measured {date} on {cpu} (nproc {cpus}, a machine shared with other work) by "
             f"`./quorvane bench`: median over {context.get('repetitions', '?')} randomly "
             "interleaved repetitions of each one's median time per operation; "
             "ratio = median / floor median, same run." + (" Quick run: one iteration each, not a measurement." if quick else ""),
             "",
             "| operation / floor | " + " | ".join(pretty(s) for s in sizes) + " | target |",
             "|---|" + "---|" * len(sizes) + "---|"]
    for c, values in charted(sizes, medians):
        cells = []
        for size, v in zip(sizes, values):
            if v is None:
                cells.append("-")
                continue
            text = time_text(v) if c[1] is None else \
                f"{v:.2f} ({time_text(medians[(size, c[0])])})"
            cells.append(text + (" **missed**" if verdict(medians, size, c) == "MISSED" else ""))
        lines.append(f"| {c[3]} | " + " | ".join(cells) + f" | {target_text(c) or '-'} |")
    if soak:
        lines += ["", f"Soak: {soak_text(soak)}."]
    return "\n".join(lines) + "\n"


def chart_data(context, sizes, medians):
    date, cpu, _ = machine(context)
    lines = [f"# Measured on {date}, {cpu}", "\t".join(["operation", *sizes, "target"])]
    for c, values in charted(sizes, medians):
        cells = []
        for size, v in zip(sizes, values):
            if c[1] is None:  # a budget is charted as the share of it used
                v = v / c[2] if v is not None and applies(c, size) else None
            cells.append("-" if v is None else f"{v:.4f}")
        target = "-" if c[2] is None else f"{c[2] if c[1] else 1.0:.2f}"
        lines.append("\t".join([f'"{c[3]}"', *cells, target]))
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 3:
        fail("usage: report.py RESULTS_JSON OUT_DIR")
    context, sizes, medians, errors, soak = load(argv[1])
    if not medians:
        fail(f"no benchmark results in {argv[1]}")
    print_table(context, sizes, medians, errors, soak)
    met = all(verdict(medians, s, c) != "MISSED" for s in sizes for c in COMPARISONS)
    print(f"\ntargets: {'all met' if met else 'not all met'}")
    for name, text in (("results.md", markdown(context, sizes, medians, soak)),
                       ("chart.dat", chart_data(context, sizes, medians))):
        try:
            with open(f"{argv[2]}/{name}", "w", encoding="utf-8") as file:
                file.write(text)
        except OSError as error:
            fail(f"cannot write {argv[2]}/{name}: {error}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
