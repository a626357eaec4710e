#!/usr/bin/env python3
"""Times python3's configparser reading a settings file, for comparison with ReadIni.

usage: configparser_read.py FILE [REPEATS]
"""
import configparser
import sys
import time

path = sys.argv[1]
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
best = float("inf")
for _ in range(repeats):
    start = time.perf_counter()
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    count = int(parser["ItemCount"]["Count"])
    entries = [parser["Item"].get(f"File{i}") for i in range(count)]
    best = min(best, time.perf_counter() - start)
print(f"configparser: {len(entries)} entries in {best * 1000:.1f} ms (best of {repeats})")
