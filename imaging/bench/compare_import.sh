#!/usr/bin/env bash
# `kelopub add` of 12 camera photos beside libvips doing the same resizes, in one
# interleaved run, and the peak memory of importing one 6000 x 4000 photo.
#
#   imaging/bench/compare_import.sh [KELOPUB] [ROUNDS] [OTHER_KELOPUB]
#
# The photos: the nature pictures of Debian's mate-backgrounds, enlarged once
# into a temporary folder to 4000 x 3000 and 6000 x 4000 (six each, quality 92).
# Each round imports all twelve into a copy of a new project (resized to
# 1920 x 1280, quality 80, the settings' defaults) and then runs
# `vips resize ... --kernel lanczos3` on each photo one after another with two
# threads each (VIPS_CONCURRENCY=2), writing quality 80 JPEGs. Prints each job's
# median and best wall time, its CPU time, and kelopub / libvips. With
# OTHER_KELOPUB (say, a build of another branch) its add runs in the same rounds.
# Needs libvips-tools, mate-backgrounds and GNU time (scripts/setup.sh installs them).
set -euo pipefail

kelopub=$(realpath "${1:-build/app/kelopub}")
rounds=${2:-5}
other=${3:+$(realpath "$3")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/share" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

i=0
for f in /usr/share/backgrounds/mate/nature/*.jpg; do
  [ $i -lt 12 ] || break
  if [ $((i % 2)) = 0 ]; then size=(4000 --height 3000); else size=(6000 --height 4000); fi
  vips thumbnail "$f" "$work/photo$(printf %02d $i).jpg[Q=92]" "${size[@]}" --size force
  i=$((i + 1))
done
"$kelopub" new "$work/empty.prskelo" --title Bench --author Bench >/dev/null

/usr/bin/python3 - "$work" "$kelopub" "$rounds" "$other" <<'PY'
import glob, os, resource, shutil, statistics, subprocess, sys, time
work, kelopub, rounds, other = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
photos = sorted(glob.glob(work + "/photo*.jpg"))

def size(path):
    out = subprocess.check_output(["vipsheader", "-f", "width", path]).strip()
    return int(out), int(subprocess.check_output(["vipsheader", "-f", "height", path]).strip())

vips_jobs = []
for p in photos:
    w, h = size(p)
    vips_jobs.append(["vips", "resize", p, work + "/v.jpg[Q=80]", str(1920 / w), "--vscale", str(1280 / h),
                      "--kernel", "lanczos3"])

def add(binary):
    shutil.copy(work + "/empty.prskelo", work + "/p.prskelo")
    return [[binary, "add", work + "/p.prskelo", *photos, "--resize", "1920x1280", "--compress", "optimized"]]

def run(commands, env=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    for c in commands:
        subprocess.run(c, check=True, stdout=subprocess.DEVNULL, env=env)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime

vips_env = dict(os.environ, VIPS_CONCURRENCY="2")
jobs = {"kelopub": lambda: run(add(kelopub)), "libvips": lambda: run(vips_jobs, vips_env)}
if other:
    jobs["other"] = lambda: run(add(other))
results = {name: [] for name in jobs}
for name, job in jobs.items():  # warm-up
    job()
for r in range(rounds):
    for name, job in jobs.items():
        results[name].append(job())

print("\n%-10s %10s %10s %10s" % ("job", "median s", "best s", "CPU s"))
for name, rs in results.items():
    print("%-10s %10.2f %10.2f %10.2f" % (name, statistics.median(w for w, _ in rs), min(w for w, _ in rs),
                                          statistics.median(c for _, c in rs)))
vm = statistics.median(w for w, _ in results["libvips"])
for name in results:
    if name != "libvips":
        print("%s / libvips (median wall): %.2f" % (name, statistics.median(w for w, _ in results[name]) / vm))

# Peak memory (maximum resident set) of one 6000 x 4000 photo.
big = next(p for p, j in zip(photos, vips_jobs) if size(p)[0] == 6000)
big_vips = next(j for p, j in zip(photos, vips_jobs) if p == big)
def peak(command, env=None):
    r = subprocess.run(["/usr/bin/time", "-f", "%M", *command], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, env=env, text=True)
    return int(r.stderr.strip().splitlines()[-1]) / 1024
peaks = {}
for name, binary in [("kelopub", kelopub), ("other", other), ("libvips", None)]:
    if name == "other" and not other:
        continue
    if binary:
        shutil.copy(work + "/empty.prskelo", work + "/p.prskelo")
        peaks[name] = peak([binary, "add", work + "/p.prskelo", big, "--resize", "1920x1280"])
    else:
        peaks[name] = peak(big_vips, vips_env)
print("\npeak memory of one 6000 x 4000 import (MB):",
      ", ".join("%s %.1f" % (n, m) for n, m in peaks.items()))
for name in peaks:
    if name != "libvips":
        print("%s / libvips (peak memory): %.2f" % (name, peaks[name] / peaks["libvips"]))
PY
